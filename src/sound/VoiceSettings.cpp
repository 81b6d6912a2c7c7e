#include "sound/Speaker.h"

#include <QFile>
#include <QSettings>

#include <QFileInfo>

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

bool VoiceSettings::save(const QString &path) const
{
    // Written whole through a temporary file, so a failed write keeps the old one.
    const QString temp = path + QStringLiteral(".new");
    {
        QSettings file(temp, QSettings::IniFormat);
        file.clear();
        file.setValue(QStringLiteral("voice/rate"), rate);
        file.setValue(QStringLiteral("voice/pitch"), pitch);
        file.setValue(QStringLiteral("voice/volume"), volume);
        file.setValue(QStringLiteral("voice/engine"), engine);
        file.setValue(QStringLiteral("voice/voice"), voice);
        file.setValue(QStringLiteral("voice/htsvoice"), htsVoice);
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }
    QFile::remove(path);
    return QFile::rename(temp, path);
}

} // namespace mirtos
