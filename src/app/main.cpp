// Starts the simulator: the board and the control panel. The command line is
// optional; see --help.

#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "app/Recorder.h"
#include "app/RemoteControl.h"
#include "app/SamplePreset.h"
#include "app/Simulator.h"
#include "app/UiLocale.h"
#include "base/ClockDriver.h"
#include "base/DescriptorLimit.h"
#include "base/Fonts.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "base/SystemErrors.h"
#include "base/ui/QtMessageService.h"
#include "board/BoardSnapshot.h"
#include "board/FrameStats.h"
#include "record/VideoWriter.h"
#include "sound/OfflineMixer.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"
#include "sound/Speaker.h"
#include "sound/SpeechReading.h"
#include "sound/ui/VoiceDialog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using namespace mirtos;

// On Wayland a program cannot place its own windows or start a drag of a
// frameless one everywhere; XWayland can, so prefer it when it is there.
void choosePlatform(bool headless)
{
    if (headless) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // no display needed
        return;
    }
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// A line of the program's own on stderr: "mirtos: " and the text.
void printErr(const QString &text)
{
    const QByteArray bytes = "mirtos: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Without a window the messages the program would show go to stderr, each
// of their lines after the program's name, as its own lines.
class StderrMessages final : public MessageService {
public:
    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        QString text = message.text;
        if (!message.details.isEmpty())
            text += u'\n' + message.details;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString &line : text.split(u'\n'))
            printErr(line);
        if (done)
            done(message.kind == MessageKind::Question ? MessageAnswer::No : MessageAnswer::Ok);
    }
};

// The characters of `text` that its reading leaves out: each reads as
// nothing alone, and the text reads the same without it. Spaces,
// punctuation and marks that join the character before are not read aloud
// anyway.
QStringList unreadableCharacters(const ReadingConverter &converter, const QString &text)
{
    QStringList lost;
    const QString whole = converter.reading(text);
    const QList<uint> points = text.toUcs4();
    for (const uint point : points) {
        const char32_t code = point;
        const QString character = QString::fromUcs4(&code, 1);
        if (lost.contains(character) || QChar::isSpace(point) || QChar::isPunct(point) || QChar::isMark(point) ||
            QChar::category(point) == QChar::Other_Format || QChar::category(point) == QChar::Other_Control)
            continue;
        if (!converter.reading(character).isEmpty())
            continue;
        QString without = text;
        without.remove(character);
        if (converter.reading(without) == whole)
            lost << character;
    }
    return lost;
}

// Prints the reading of `text`; false, after saying so, when some of it
// cannot be read (`where`: the stdin line, empty for an argument).
bool printReading(const ReadingConverter &converter, const QString &text, const QString &where)
{
    printOut(converter.reading(text));
    const QStringList lost = unreadableCharacters(converter, text);
    if (lost.isEmpty())
        return true;
    printErr(QStringLiteral("%1「%2」の %3 は読めません（読みから抜けます）")
                 .arg(where, text, lost.join(QStringLiteral("、"))));
    return false;
}

// Writes the snapshot in the format its name asks for; the exit code.
int writeSnapshot(const QImage &board, const QString &path, const QByteArray &format)
{
    const QString name = format == "jpeg" ? QStringLiteral("JPEG") : QStringLiteral("PNG");
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        printErr(QStringLiteral("表示器を %1 にできません（Qt の %1 の書き出しがありません）").arg(name));
        return kExitCannotWrite;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(95); // the dots stay sharp
    // JPEG has no alpha: the board's own opaque pixels, without it.
    const QImage picture = format == "jpeg" ? board.convertToFormat(QImage::Format_RGB32) : board;
    if (!writer.write(picture)) {
        printErr(QStringLiteral("表示器を %1 にできません（%2）").arg(name, writer.errorString()));
        return kExitCannotWrite;
    }
    const WriteResult written = writeFileSafely(path, bytes);
    if (!written) {
        printErr(cannotWriteText(path, systemErrorReason(written.error)));
        return kExitCannotWrite;
    }
    return kExitOk;
}

} // namespace

// Qt's own notes (a missing runtime folder, a font not found) reach the
// terminal as every other line of the program: after "mirtos: ", in
// Japanese, the library's words in brackets.
void toldByQt(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    const bool warning = type != QtDebugMsg && type != QtInfoMsg;
    printErr((warning ? QStringLiteral("Qt からの警告（%1）") : QStringLiteral("Qt からの知らせ（%1）")).arg(text));
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(toldByQt);
    // The arguments are read before anything needs a display: a mistake is
    // told the same with a display or without one.
    const CommandLine cli = parseCommandLine(commandLineArguments(argc, argv));
    if (cli.help) {
        std::fputs(cli.helpText.toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (!cli.error.isEmpty()) {
        printErr(cli.error);
        return kExitBadOptions;
    }

    // Every descriptor the system allows, before anything opens one: the
    // remote server's connections take at most a quarter of them.
    raiseDescriptorLimit();
    // A snapshot, a recording or the readings show nothing: no display, no
    // sound device.
    const bool recording = cli.recording();
    const bool headless = cli.headless();
    choosePlatform(headless);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(MIRTOS_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // only the shutdown ends the program

    // Month names, dates and file types in Japanese, as the texts around them.
    applyUserInterfaceLocale();
    // Standard buttons and dialogs in Japanese: はい, いいえ, キャンセル.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    FileTypeTranslator fileTypes(qtJapanese); // "フォルダ" in the file chooser
    QApplication::installTranslator(&fileTypes);
    ensureFontSubstitutions();

    // Nobody watches a snapshot, so it waits for nothing: whenever the
    // program is idle its clock jumps to the next timed step. A recording
    // moves its clock itself, a frame at a time.
    std::unique_ptr<ManualClock> headlessTime;
    std::unique_ptr<ScopedClock> useHeadlessTime;
    std::unique_ptr<ClockDriver> driveHeadlessTime;
    if (headless) {
        headlessTime = std::make_unique<ManualClock>();
        useHeadlessTime = std::make_unique<ScopedClock>(*headlessTime);
        if (!recording)
            driveHeadlessTime = std::make_unique<ClockDriver>(*headlessTime);
    }

    // Nothing is shown: messages go to stderr and sounds stay off.
    QtMessageService messageBoxes;
    StderrMessages stderrMessages;
    setMessageService(headless ? static_cast<MessageService *>(&stderrMessages) : &messageBoxes);
    std::unique_ptr<SdlSoundBackend> audio;
    std::unique_ptr<OfflineMixer> recordedSound; // a recording's sound track
    SilentSoundBackend silence;
    if (!headless)
        audio = std::make_unique<SdlSoundBackend>();
    if (recording)
        recordedSound = std::make_unique<OfflineMixer>();
    SoundBackend &sound = audio           ? static_cast<SoundBackend &>(*audio)
                          : recordedSound ? static_cast<SoundBackend &>(*recordedSound)
                                          : silence;
    SoundPlayer player(sound);

    Simulator sim(player);
    // A file the end could not save shows in the exit code.
    QObject::connect(&sim, &Simulator::ended, &app, [&sim] { QCoreApplication::exit(sim.exitCode()); });
    // A logout or `kill` ends the program as its close box does, unasked
    // and waiting for nobody; a second signal ends it at once.
    const QuitSignals quitSignals([&sim] { sim.endWithoutAsking(); });
    if (!cli.settingsDir.isEmpty())
        sim.store().setSettingsFolders(cli.settingsDir, cli.settingsDir);

    // The announcements' voice: its reading dictionary and its settings sit
    // beside the settings file (the sample route brings a dictionary too).
    const QDir settingsFolder = QFileInfo(sim.store().settingsReadPath()).absoluteDir();
    QString readings = settingsFolder.filePath(QStringLiteral("readings.txt"));
    if (!QFileInfo::exists(readings) && cli.sample)
        readings = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("samples/readings.txt"));
    const QString voiceFile = QDir(QFileInfo(sim.store().settingsWritePath()).absolutePath())
                                  .filePath(Simulator::baseName() + QStringLiteral(".voice.ini"));
    removeStaleTemporaries(voiceFile); // left by a save that was killed
    VoiceSettings voice;
    voice.load(settingsFolder.filePath(Simulator::baseName() + QStringLiteral(".voice.ini")));
    std::unique_ptr<Speaker> speaker, englishSpeaker;
    if (audio || recordedSound) {
        speaker = makeJapaneseSpeaker(sound, readings);
        speaker->configure(voice);
        sim.setSpeaker(speaker.get());
        // The English line after each announcement, with the same rate,
        // pitch and volume, when its voice is installed.
        englishSpeaker = makeEnglishSpeaker(sound);
        englishSpeaker->configure(voice);
        if (englishSpeaker->available())
            sim.setEnglishSpeaker(englishSpeaker.get());
    }
    if (audio) {
        sim.ShowVoiceDlg = [&] {
            ShowVoiceDlg(&sim.panel(), voice, speaker.get(), [&](const VoiceSettings &chosen) {
                voice = chosen;
                speaker->configure(voice);
                englishSpeaker->configure(voice);
                saveVoiceSettings(voice, voiceFile);
            });
        };
    }
    if (audio && audio->ready()) {
        // The 「録画」 toggle records what the mixer plays (silence on SDL's
        // dummy driver).
        SdlSoundBackend *mixer = audio.get();
        sim.liveRecorder().setSoundTap({mixer->sampleRate(),
                                        [mixer](std::function<void(const std::uint8_t *, int)> observer) {
                                            mixer->setPostMixObserver(std::move(observer));
                                        },
                                        [mixer] { mixer->holdRunning(); }, [mixer] { mixer->releaseRunning(); }});
    }
    sim.start(!headless);
    if (!headless)
        sim.board().setView(cli.viewOver(sim.board().view()));

    if (cli.sample)
        presetSample(sim, QCoreApplication::applicationDirPath());
    if (!cli.fareDir.isEmpty())
        sim.options().FareDir = cli.fareDir;
    if (!cli.tapeDir.isEmpty())
        sim.options().TapeDir = cli.tapeDir;
    // The kinds of fare for this run, before any route is set.
    if (cli.fareKind || !cli.fareCycle.empty() || cli.fareCycleSeconds) {
        FareKindCycle &kinds = sim.fareKinds();
        const std::vector<FareKind> chosen = cli.fareKind            ? std::vector<FareKind>{*cli.fareKind}
                                             : cli.fareCycle.empty() ? kinds.chosen()
                                                                     : cli.fareCycle;
        kinds.choose(chosen, cli.fareCycleSeconds ? std::chrono::seconds(*cli.fareCycleSeconds) : kinds.perKind());
    }
    // The stop names' languages for this run, before any route is set.
    if (!cli.languages.empty() || cli.languageSeconds) {
        LanguageCycle &cycle = sim.languages();
        cycle.choose(cli.languages.empty() ? cycle.chosen() : cli.languages,
                     cli.languageSeconds ? std::chrono::seconds(*cli.languageSeconds) : cycle.perLanguage());
    }
    if (cli.language)
        sim.languages().fix(cli.language);
    if (cli.englishAnnouncements)
        sim.options().EnglishAnnouncements = 1;
    if (cli.lateNight) {
        CommandArgs on;
        on.on = true;
        sim.commandModel().trigger(CommandId::LateNight, on);
    }
    if (sim.optionsDialog())
        sim.optionsDialog()->showOptions(); // the dialog shows what the command line set

    // The readings the announcements would speak: the dictionary beside the
    // settings, and the announcement folder's when a route or that folder
    // is named, as a route set reads it.
    if (cli.reading) {
        ReadingConverter converter;
        // Without the IPA dictionary the readings are guesses: said (the
        // message goes to stderr here) and told by the exit code.
        const bool pinned = converter.open();
        QString routeReadings;
        if (!cli.route.isNull() || !cli.tapeDir.isEmpty())
            routeReadings =
                sim.options().TapeDir.isEmpty()
                    ? QString()
                    : findFileNoCase(sim.options().TapeDir, QString::fromUtf16(kReadingDictionaryName)).path;
        converter.loadDictionaries({readings, routeReadings});
        converter.usePlaceNames(ReadingConverter::bundledPlaceNames());
        if (!cli.region.isEmpty()) {
            PlaceNames places;
            QString error;
            const int code =
                places.loadFile(ReadingConverter::bundledPlaceNames(), &error) ? places.prefectureCode(cli.region) : 0;
            if (!code) {
                printErr(error.isEmpty()
                             ? QStringLiteral("--region の %1 は都道府県の名前でもコード（1〜47）でもありません")
                                   .arg(cli.region)
                             : error);
                return kExitBadOptions;
            }
            converter.setRegion(code);
        }
        bool allRead = true;
        if (!cli.readingTexts.isEmpty()) {
            for (const QString &text : cli.readingTexts)
                allRead = printReading(converter, text, QString()) && allRead;
        } else {
            QFile in;
            if (in.open(stdin, QIODevice::ReadOnly)) {
                // Only the end of the input reads as empty; a blank line is "\n".
                int number = 0;
                for (QByteArray line = in.readLine(); !line.isEmpty(); line = in.readLine()) {
                    while (line.endsWith('\n') || line.endsWith('\r'))
                        line.chop(1);
                    allRead =
                        printReading(converter, QString::fromUtf8(line), QStringLiteral("%1 行目の").arg(++number)) &&
                        allRead;
                }
            }
        }
        std::fflush(stdout);
        setMessageService(nullptr);
        return allRead && pinned ? kExitOk : kExitRefused;
    }

    // Ends the event loop with `code` once it runs (it may not have started).
    const auto exitWith = [&app](int code) {
        QMetaObject::invokeMethod(
            &app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
    CommandArgs interval, speed;
    interval.value = cli.interval;
    speed.value = cli.speed;
    sim.commandModel().trigger(CommandId::DriveInterval, interval);
    sim.commandModel().trigger(CommandId::DriveSpeed, speed);
    CommandArgs waitForVoice;
    waitForVoice.on = cli.waitForVoice;
    sim.commandModel().trigger(CommandId::DriveWaitForVoice, waitForVoice);
    // A recording: the route set, the drive and every frame on its own clock.
    std::unique_ptr<Recorder> recorder;
    if (cli.recording()) {
        sim.keypad().RouteField = cli.route;
        sim.keypad().SectionField = cli.section;
        RecordOptions o;
        o.path = cli.record;
        o.folder = cli.recordsFolder();
        o.scale = cli.scale;
        o.canvas = cli.canvas;
        o.scaleFixed = cli.scaleGiven;
        o.fps = cli.fps;
        o.encoding = cli.encoding;
        o.background = cli.background;
        o.chroma = cli.chroma;
        o.drive = cli.drive;
        o.untilStop = cli.untilStop;
        o.duration = cli.duration;
        if (!o.duration && !o.drive)
            o.duration = 10.0; // the lamp test and the first stop
        // A video without a chime is seldom what is wanted: with no sound
        // chosen at all, the recording takes our own.
        presetSampleSounds(sim.options(), QCoreApplication::applicationDirPath());
        o.terminal = isatty(STDERR_FILENO) != 0;
        if (!recordedSound->ready()) {
            printErr(QStringLiteral("録画の音声を作れません（SDL の音声を開けません）"));
            return kExitCannotWrite;
        }
        QString error;
        std::unique_ptr<MediaWriter> writer =
            openMediaWriter(o, recordingLayout(o).frame, recordedSound->sampleRate(), &error);
        if (!writer) {
            printErr(error);
            return kExitCannotWrite;
        }
        recorder = std::make_unique<Recorder>(sim, *headlessTime, *recordedSound, speaker.get(), o, std::move(writer));
        QObject::connect(recorder.get(), &Recorder::finished, &app, [&exitWith](int code) { exitWith(code); });
        recorder->start();
    } else if (cli.routeSetAtStart()) {
        sim.keypad().RouteField = cli.route;
        sim.keypad().SectionField = cli.section;
        auto refused = std::make_shared<bool>(false);
        const bool drive = cli.drive && !headless; // a snapshot shows the first stops, undriven
        sim.postSetRoute(1, [refused, drive, &sim](bool ok) {
            *refused = !ok;
            if (ok && drive)
                sim.commandModel().trigger(CommandId::DrivePlay);
        });
        if (headless) {
            for (int k = 0; k < cli.steps; ++k)
                sim.commands().post([&sim](CommandQueue::Done done) { sim.display().StepData(1, done); });
            // Runs once every command before it has finished: the board is still.
            sim.commands().postNow([&, refused] {
                if (*refused) // its message is on stderr
                    return exitWith(kExitRefused);
                // A kind asked for by name is shown, or the snapshot is refused.
                if (cli.fareKind && !sim.route().hasKind(*cli.fareKind)) {
                    printErr(QStringLiteral("系統 %1 には%2の運賃データがありません")
                                 .arg(RouteKey(cli.route), fareKindLabel(*cli.fareKind)));
                    return exitWith(kExitRefused);
                }
                const QImage board = boardSnapshot(sim.board().scene(), cli.scale, cli.background, cli.chroma);
                exitWith(writeSnapshot(board, cli.snapshot, cli.snapshotFormat()));
            });
        }
    }

    // The remote control: as saved, or on --remote's port for this run.
    std::unique_ptr<RemoteControl> remote;
    if (!headless) {
        remote = std::make_unique<RemoteControl>(
            sim,
            [](const QString &line) {
                printOut(line);
                std::fflush(stdout); // a program reading the address waits for it
            },
            [](const QString &why) { printErr(why); });
        sim.remoteOptionsChanged = [&remote](const RemoteOptions &options) { remote->apply(options); };
        remote->apply(cli.remoteOver(sim.remoteOptions()),
                      cli.remotePort ? RemoteControl::PortFrom::CommandLine : RemoteControl::PortFrom::Options);
    }

    // Every paint of the board is a frame; one that shows the scroll's next
    // step due a refresh after the last is part of a movement.
    FrameStats frames;
    const Clock::TimePoint framesFrom = mirtos::clock().now();
    if (cli.frameStats && !headless) {
        QObject::connect(&sim.board(), &Form1::painted, &app, [&frames, &sim, shown = std::uint64_t{0}]() mutable {
            const ChimeiCtl_C2 &strip = *sim.board().ChimeiCtl();
            const bool step = strip.frameCount() != shown;
            shown = strip.frameCount();
            frames.frame(mirtos::clock().now(), step && strip.lastFrameFollowed());
        });
    }

    const int rc = app.exec();
    if (cli.frameStats && !headless)
        std::puts(frames.report(mirtos::clock().now() - framesFrom).toUtf8().constData());
    setMessageService(nullptr);
    return rc;
}
