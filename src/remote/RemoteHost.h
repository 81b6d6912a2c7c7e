#pragma once
// What the remote control sees of the program and what it may ask of it.
// The server knows nothing else of the program: the app gives it a host,
// and tests give it a fake one.

#include "board/BoardScene.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace mirtos {

// The board and the panel as they stand: what /api/state and /ws send.
struct RemoteState {
    QString route;   // the route key shown; empty when none
    int section = 0; // 0 when no route
    int row = 0;     // 1-based; 0 when no route
    int rowCount = 0;
    QString stopName;              // as the strip shows it
    std::array<QString, 40> fares; // each fare cell's text as shown; empty when dark
    bool lateNight = false;
    bool blank = false;
    int backlight = 0; // 0 OFF, 1 ON1, 2 ON2
    bool announcementsLoaded = false;
    QString announcement; // the line at the announcements' position; empty when none
    enum class Drive { Stopped, Playing, Paused };
    Drive drive = Drive::Stopped;
    int driveSpeed = 1;
    // Which of the panel's controls take a command now.
    struct Enabled {
        bool route = false;
        bool step = false; // データ送り
        bool back = false; // データ戻し
        bool tapeNext = false;
        bool tapeBack = false;
        bool blank = false;
        bool lateNight = false;
        bool drive = false;
        friend bool operator==(const Enabled &, const Enabled &) = default;
    };
    Enabled enabled;
    friend bool operator==(const RemoteState &, const RemoteState &) = default;
};

// The state as the API's JSON object.
QJsonObject toJson(const RemoteState &state);

// One command of the API, parsed.
struct RemoteCommand {
    enum class Kind { Route, Step, Tape, Blank, LateNight, Backlight, Drive };
    enum class TapeAction { Next, Back, Stop };
    enum class DriveAction { Play, Pause, Stop, Speed };
    Kind kind = Kind::Step;
    int route = 0;       // Route: 1..99999
    int section = 1;     // Route: 1..999
    bool forward = true; // Step
    TapeAction tape = TapeAction::Next;
    std::optional<bool> on; // Blank (absent: the other state), LateNight
    int backlight = 0;      // Backlight: 0..2
    DriveAction drive = DriveAction::Play;
    int speed = 1; // Drive Speed: 1, 2, 5, 10, 30 or 60
    friend bool operator==(const RemoteCommand &, const RemoteCommand &) = default;
};

// The largest command body taken.
inline constexpr qsizetype kMaxCommandBytes = 4096;

// One JSON command body; nullopt with a Japanese message naming what is
// wrong (not JSON, an unknown command, a missing or wrong field).
std::optional<RemoteCommand> parseRemoteCommand(const QByteArray &body, QString *error);

class RemoteHost {
public:
    enum class Outcome { Queued, NotAllowed };
    virtual ~RemoteHost() = default;
    virtual RemoteState state() const = 0;
    // Gives the command as the panel's own control gives it: through the
    // command queue, under that control's rule. NotAllowed when the control
    // does not take it now.
    virtual Outcome run(const RemoteCommand &command) = 0;
    // The board's scene as it stands, to paint at any size.
    virtual BoardScene scene() const = 0;
};

} // namespace mirtos
