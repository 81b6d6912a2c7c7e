#include "settings/RemoteOptions.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QSettings>

namespace mirtos {

namespace {

bool remoteText(const QSettings &file, const char *key, QString &text)
{
    return readIniText(file, QStringLiteral("remote/") + QLatin1String(key), text);
}

void readSwitch(const QSettings &file, const char *key, bool &on)
{
    QString text;
    if (!remoteText(file, key, text))
        return;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        on = true;
    else if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        on = false;
}

} // namespace

bool RemoteOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    RemoteOptions v; // the defaults, for what cannot be read
    readSwitch(file, "enabled", v.enabled);
    readSwitch(file, "lan", v.lan);
    QString text;
    if (remoteText(file, "port", text)) {
        bool ok = false;
        const int portRead = text.toInt(&ok);
        if (ok && portRead >= kMinPort && portRead <= kMaxPort)
            v.port = portRead;
    }
    *this = v;
    return true;
}

WriteResult RemoteOptions::save(const QString &path) const
{
    QByteArray ini = "[remote]\n";
    ini += QByteArray("enabled=") + (enabled ? "true" : "false") + '\n';
    ini += "port=" + QByteArray::number(port >= kMinPort && port <= kMaxPort ? port : kDefaultPort) + '\n';
    ini += QByteArray("lan=") + (lan ? "true" : "false") + '\n';
    return writeFileSafely(path, ini);
}

} // namespace mirtos
