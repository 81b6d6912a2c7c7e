// Any bytes as the voice settings file and as the board's view file (two
// small INI files read the same way, so one target serves both): reading
// must never fault, and what each keeps is always inside its ranges.
#include "board/BoardView.h"
#include "sound/Speaker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // QSettings reads only from a path: a file in memory where there is one.
    // One name for the process, so QSettings' cache of read files stays one
    // entry; a new modification time each run makes it read the file again.
    static const QString path =
        QStringLiteral("%1/mirtos-fuzz-voice-%2.ini")
            .arg(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .arg(QCoreApplication::applicationPid());
    static qint64 serial = 0;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size) ||
            !f.setFileTime(QDateTime::fromMSecsSinceEpoch(++serial * 1000), QFileDevice::FileModificationTime))
            std::abort();
    }
    mirtos::VoiceSettings settings;
    const bool read = settings.load(path);
    mirtos::BoardView view;
    const bool viewRead = view.load(path);
    QFile::remove(path);
    if (!read || !(settings == settings.clamped()))
        std::abort();
    if (!viewRead || !(view == view.clamped()))
        std::abort();
    return 0;
}
