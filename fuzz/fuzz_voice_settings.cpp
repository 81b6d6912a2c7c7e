// Any bytes as the voice settings file, the board's view file, the
// recording options' file, the announcements' options file and the strip's
// languages file (small INI files read the same way, so one target serves
// them all): reading must never fault, and what each keeps
// is always inside its ranges.
#include "board/BoardView.h"
#include "settings/AnnouncementOptions.h"
#include "settings/LanguageOptions.h"
#include "settings/LiveRecordOptions.h"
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
    mirtos::LiveRecordOptions record;
    const bool recordRead = record.load(path);
    mirtos::AnnouncementOptions announcements;
    const bool announcementsRead = announcements.load(path);
    mirtos::LanguageOptions languages;
    const bool languagesRead = languages.load(path);
    QFile::remove(path);
    if (!read || !(settings == settings.clamped()))
        std::abort();
    if (!viewRead || !(view == view.clamped()))
        std::abort();
    // A canvas read is one the options allow as it is.
    record.format = mirtos::LiveRecordOptions::Format::Folder;
    if (!recordRead || record.canvas != record.canvasWritten())
        std::abort();
    if (!announcementsRead)
        std::abort();
    // Japanese first, each language once, the seconds in range.
    if (!languagesRead || languages.languages != mirtos::withJapaneseFirst(languages.languages) ||
        languages.seconds < mirtos::LanguageOptions::kMinSeconds ||
        languages.seconds > mirtos::LanguageOptions::kMaxSeconds)
        std::abort();
    return 0;
}
