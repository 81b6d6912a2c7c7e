#include "sound/VoiceSettings.h"

#include "base/IniText.h"
#include "base/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace mirtos {

VoiceSettings VoiceSettings::clamped() const
{
    VoiceSettings v = *this;
    v.rate = qBound(80, rate, 450);
    v.pitch = qBound(0, pitch, 100);
    v.volume = qBound(0, volume, 200);
    return v;
}

bool VoiceSettings::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    VoiceSettings v;
    v.rate = file.value(QStringLiteral("voice/rate"), rate).toInt();
    v.pitch = file.value(QStringLiteral("voice/pitch"), pitch).toInt();
    v.volume = file.value(QStringLiteral("voice/volume"), volume).toInt();
    v.engine = file.value(QStringLiteral("voice/engine"), engine).toString();
    v.voice = file.value(QStringLiteral("voice/voice"), voice).toString();
    v.htsVoice = file.value(QStringLiteral("voice/htsvoice"), htsVoice).toString();
    *this = v.clamped();
    return true;
}

WriteResult VoiceSettings::save(const QString &path) const
{
    QByteArray ini = "[voice]\n";
    const auto line = [&ini](const char *key, const QByteArray &value) { ini += key + ('=' + value) + '\n'; };
    line("rate", QByteArray::number(rate));
    line("pitch", QByteArray::number(pitch));
    line("volume", QByteArray::number(volume));
    line("engine", iniText(engine));
    line("voice", iniText(voice));
    line("htsvoice", iniText(htsVoice));
    return writeFileSafely(path, ini);
}

bool saveVoiceSettings(const VoiceSettings &v, const QString &path)
{
    const WriteResult r = v.save(path);
    if (!r)
        showMessage(QStringLiteral("音声の設定を保存できません (%1)。\r\nファイル: %2")
                        .arg(r.error, QDir::toNativeSeparators(path)),
                    MessageKind::Warning);
    return r.ok;
}

} // namespace mirtos
