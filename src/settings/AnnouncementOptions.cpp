#include "settings/AnnouncementOptions.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QSettings>

namespace mirtos {

bool AnnouncementOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    AnnouncementOptions v; // the defaults, for what cannot be read
    QString text;
    if (readIniText(file, QStringLiteral("announcements/english"), text)) {
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            v.english = true;
        else if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            v.english = false;
    }
    *this = v;
    return true;
}

WriteResult AnnouncementOptions::save(const QString &path) const
{
    return writeFileSafely(path, QByteArray("[announcements]\nenglish=") + (english ? "true" : "false") + '\n');
}

} // namespace mirtos
