#pragma once
// The optional command line. The program needs none; these help video makers
// and data authors.

#include "board/BoardScene.h"
#include "board/BoardView.h"
#include "settings/RemoteOptions.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirtos {

struct CommandLine {
    QString fareDir;
    QString tapeDir;
    QString route; // with section: a route set at start
    QString section;
    QString snapshot; // PNG path: no window, write the board and exit
    int steps = 0;
    // An .mp4 (or a folder, ending in a separator, for PNG frames and a WAV):
    // no window, record the route and exit.
    QString record;
    int fps = 30;
    std::optional<int> untilStop;   // end the recording after this stop's dwell
    std::optional<double> duration; // seconds of recording
    // The board's size in board sizes (1 to 8) and what lies outside its
    // rounded outline, for the snapshot and for the window.
    int scale = 1;
    BoardScene::Background background = BoardScene::Background::Face;
    QColor chroma = BoardScene().chroma;
    bool scaleGiven = false, backgroundGiven = false, chromaGiven = false;
    bool lateNight = false;
    bool sample = false;     // the bundled sample route's folder and sounds
    bool frameStats = false; // the board's frames, printed at exit
    QString settingsDir;     // where the settings file is read and written
    bool reading = false;    // print the readings of `readingTexts` (stdin lines when none) and exit
    QStringList readingTexts;
    // The trip drive: started once the --route set is over, at this
    // interval per stop (seconds) and speed.
    bool drive = false;
    int interval = 30;
    int speed = 1;
    // --remote: the remote control's server on this port for this run (0:
    // a free port the system picks), whatever the options say.
    std::optional<int> remotePort;
    bool help = false;
    QString error; // set when the arguments are wrong
    QString helpText;

    // The window's view for this run: `saved` with what the command line
    // gives instead.
    BoardView viewOver(BoardView saved) const;
    // The remote control's options for this run: `saved`, with the server on
    // at --remote's port when that is given.
    RemoteOptions remoteOver(RemoteOptions saved) const;

    bool routeSetAtStart() const { return !route.isNull() || !snapshot.isEmpty(); }
    bool recording() const { return !record.isEmpty(); }
};

CommandLine parseCommandLine(const QStringList &arguments);

// Whether the arguments ask for a snapshot, the help text or readings: decided
// before the application exists, since neither needs a display.
bool wantsSnapshot(int argc, char **argv);
bool wantsRecord(int argc, char **argv);
bool wantsHelp(int argc, char **argv);
bool wantsReading(int argc, char **argv);

} // namespace mirtos
