#include "settings/RemoteOptions.h"

#include "base/IniText.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <array>

namespace mirtos {

namespace {

bool remoteText(const QSettings &file, const char *key, QString &text)
{
    return readIniText(file, QStringLiteral("remote/") + QLatin1String(key), text);
}

} // namespace

bool RemoteOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    RemoteOptions v; // the defaults, for what cannot be read
    v.enabled = readIniSwitch(file, QStringLiteral("remote/enabled")).value_or(v.enabled);
    v.lan = readIniSwitch(file, QStringLiteral("remote/lan")).value_or(v.lan);
    v.port = readIniNumber(file, QStringLiteral("remote/port"), kMinPort, kMaxPort).value_or(v.port);
    QString text;
    if (remoteText(file, "token", text) && validToken(text)) {
        v.token = text;
        constexpr QFileDevice::Permissions kOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // ReadUser and the like mirror the owner's bits for the one who runs us.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        if (QFileInfo(path).permissions() & others)
            QFile::setPermissions(path, kOwner);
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
    if (validToken(token))
        ini += "token=" + token.toLatin1() + '\n';
    return writePrivateFileSafely(path, ini);
}

QString RemoteOptions::newToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof words);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool RemoteOptions::validToken(const QString &token)
{
    if (token.size() < kMinTokenChars || token.size() > kMaxTokenChars)
        return false;
    return std::all_of(token.begin(), token.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_';
    });
}

} // namespace mirtos
