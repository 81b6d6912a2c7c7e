#pragma once
// The optional command line. The program needs none; these help video makers
// and data authors.

#include "base/Language.h"
#include "board/BoardScene.h"
#include "board/BoardView.h"
#include "farefile/FareKind.h"
#include "record/VideoWriter.h"
#include "settings/RemoteOptions.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirtos {

// The program's exit codes, as README's command-line table gives them.
enum ExitCode : int {
    kExitOk = 0,
    kExitRefused = 1,     // the route set was refused, or --reading met text it cannot read
    kExitBadOptions = 2,  // the command line is wrong: nothing was started
    kExitCannotWrite = 3, // a file could not be written, or an encoder is missing
};

struct CommandLine {
    QString fareDir;
    QString tapeDir;
    QString route; // with section: a route set at start
    QString section;
    QString snapshot; // .png or .jpg/.jpeg path: no window, write the board and exit
    int steps = 0;
    // An .mp4, .mov or .mkv (or a folder, ending in a separator or already
    // there, for PNG frames and a WAV): no window, record the route and exit.
    QString record;
    int fps = 30;
    VideoEncoding encoding;         // --quality and --h264-profile, for a video file
    std::optional<int> untilStop;   // end the recording after this stop's dwell
    std::optional<double> duration; // seconds of recording
    std::optional<QSize> canvas;    // the recording's frame, the board fitted in it
    // The board's size in board sizes (1 to 8) and what lies outside its
    // rounded outline, for the snapshot and for the window.
    int scale = 1;
    BoardScene::Background background = BoardScene::Background::Face;
    QColor chroma = BoardScene().chroma;
    bool scaleGiven = false, backgroundGiven = false, chromaGiven = false;
    bool lateNight = false;
    // The kinds of fare for this run: one kind fixed, or kinds alternating
    // at seconds each; none given keeps the options'.
    std::optional<FareKind> fareKind;
    std::vector<FareKind> fareCycle;
    std::optional<int> fareCycleSeconds;
    // The stop names' languages for this run: one fixed, or languages in
    // turn (Japanese first) at seconds each; none given keeps the options'.
    std::optional<Language> language;
    std::vector<Language> languages;
    std::optional<int> languageSeconds;
    bool sample = false;     // the bundled sample route's folder and sounds
    bool frameStats = false; // the board's frames, printed at exit
    QString settingsDir;     // where the settings file is read and written
    bool reading = false;    // print the readings of `readingTexts` (stdin lines when none) and exit
    QStringList readingTexts;
    QString region; // --region: the prefecture place names are read for, as given
    // The trip drive: started once the --route set is over, at this
    // interval per stop (seconds) and speed; waiting for the voice at
    // each departure, or keeping the timetable.
    bool drive = false;
    int interval = 30;
    int speed = 1;
    bool waitForVoice = false;
    // Each announcement followed by its English line, for this run.
    bool englishAnnouncements = false;
    // --remote: the remote control's server on this port for this run (0:
    // a free port the system picks), whatever the options say.
    std::optional<int> remotePort;
    bool help = false;
    QString error;    // set when the arguments are wrong: the first mistake, in Japanese
    QString helpText; // in Japanese, with the exit codes

    // The window's view for this run: `saved` with what the command line
    // gives instead.
    BoardView viewOver(BoardView saved) const;
    // The remote control's options for this run: `saved`, with the server on
    // at --remote's port when that is given.
    RemoteOptions remoteOver(RemoteOptions saved) const;

    bool routeSetAtStart() const { return !route.isNull() || !snapshot.isEmpty(); }
    bool recording() const { return !record.isEmpty(); }
    bool recordsFolder() const;
    // A snapshot, a recording or the readings: no window, no display.
    bool headless() const { return !snapshot.isEmpty() || recording() || reading; }
    // The snapshot's image format by its name: "png" or "jpeg".
    QByteArray snapshotFormat() const;
};

// Reads the arguments (the program's name first) without an application,
// so that a mistake is told before anything needs a display. Qt's own
// options for every GUI program (-platform, -style and the others that
// QApplication takes out) are let through and left to it.
CommandLine parseCommandLine(const QStringList &arguments);

// The arguments as the system gave them, for parseCommandLine before the
// application exists.
QStringList commandLineArguments(int argc, char **argv);

} // namespace mirtos
