// Any bytes as the voice settings file: reading must never fault, and what
// it keeps is always inside the ranges the engines take.
#include "sound/Speaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // QSettings reads only from a path: a file in memory where there is one.
    static const QString dir =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static int serial = 0;
    // A new name each time: QSettings caches a file it has read by its name.
    const QString path =
        QStringLiteral("%1/mirtos-fuzz-voice-%2-%3.ini").arg(dir).arg(QCoreApplication::applicationPid()).arg(++serial);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            std::abort();
    }
    mirtos::VoiceSettings settings;
    const bool read = settings.load(path);
    QFile::remove(path);
    if (!read || !(settings == settings.clamped()))
        std::abort();
    return 0;
}
