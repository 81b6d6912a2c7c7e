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
    v.english = readIniSwitch(file, QStringLiteral("announcements/english")).value_or(v.english);
    *this = v;
    return true;
}

WriteResult AnnouncementOptions::save(const QString &path) const
{
    return writeFileSafely(path, QByteArray("[announcements]\nenglish=") + (english ? "true" : "false") + '\n');
}

} // namespace mirtos
