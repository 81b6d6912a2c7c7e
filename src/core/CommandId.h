#pragma once
// The user's commands, one identifier each, whatever gives them: the
// panel's buttons, the keys, the drive box, the board's menu or the remote
// control. Each has a name (what the remote's state and page call it) and
// a way of being carried out (CommandDelivery).

#include "base/Language.h"
#include "farefile/FareKind.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace mirtos {

enum class CommandId {
    RouteSet,          // 「リセット」: the entry's route and section, or the ones given
    StepForward,       // 「データ送り」
    StepBack,          // 「データ戻し」
    TapeNext,          // the announcements' 「送り」
    TapeBack,          // 「戻し」
    TapeStop,          // 「■」
    TapeAdjust,        // 「調整」: the voice dialog
    Blank,             // 「表示消去」
    LateNight,         // 「深夜料金」
    BacklightOff,      // 「OFF」
    BacklightOn1,      // 「ON1」
    BacklightOn2,      // 「ON2」
    EntryKey,          // a keypad key (0-9, 10 「系統」, 11 「区間」)
    EntryList,         // a click in the route or section digit lists
    EntryFrame,        // a double-click on an entry frame's background
    Scroll,            // the scroll speed and pause bars
    Options,           // 「設定...」
    Version,           // 「ﾊﾞｰｼﾞｮﾝ」
    DrivePlay,         // the drive's 「再生」
    DrivePause,        // 「一時停止」
    DriveStop,         // 「停止」
    DriveSpeed,        // ×1 … ×60
    DriveInterval,     // seconds a stop without a timetable
    DriveJump,         // the bar of stops
    DriveWaitForVoice, // 「放送を待つ」: departures wait for their announcements
    Record,            // 「録画」 from the window
    BoardSize,         // the board window's size: 1 to 8 times, or the screen's
    BoardFullScreen,   // 「全画面表示」
    BoardBackground,   // 「背景」: face, chroma key or transparent
    RecordOptions,     // 「録画の設定...」: what 「録画」 records as
    FareKind,          // 「運賃の種類」: one kind of fare shown, or kinds alternating
    Languages,         // 「言語」: the languages the strip shows the stop in, in turn
};

inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(CommandId::Languages) + 1;

// How a command is carried out once it is allowed.
enum class CommandDelivery {
    Now,      // at once, even while a queued command waits
    Step,     // queued as a step: a few wait, and an urgent command drops them
    Entry,    // queued as a route entry edit
    Urgent,   // queued ahead of the steps (blank, route set, backlight)
    Queued,   // queued behind what waits
    Followed, // queued, and never dropped: the panel already shows its value
};

struct CommandInfo {
    CommandId id;
    const char16_t *name; // lowerCamelCase, as the remote's state names it
    CommandDelivery delivery;
};

// Every command, in the order of CommandId.
const std::array<CommandInfo, kCommandCount> &commandCatalogue();
const CommandInfo &commandInfo(CommandId id);
QString commandName(CommandId id);
std::optional<CommandId> commandByName(const QString &name);

// The three backlight commands, by state (0 OFF, 1 ON1, 2 ON2), and back.
CommandId backlightCommand(int state);
std::optional<int> backlightState(CommandId id);

// What a command is given besides its name; each command reads only its own.
struct CommandArgs {
    // Blank, LateNight, BoardFullScreen, Record, DriveWaitForVoice: the
    // state to take; none: the other one.
    std::optional<bool> on;
    // RouteSet from the panel: the entry to read (0 digit lists, 1 keypad).
    std::optional<int> source;
    // RouteSet from elsewhere: typed on the keypad, then its 「リセット」.
    QString route, section;
    // EntryKey: the key; EntryList: 0 route, 1 section; EntryFrame: the
    // frame; DriveSpeed: the factor; DriveInterval: seconds; DriveJump:
    // the 0-based row; BoardBackground: the background (BoardScene's);
    // Scroll: the speed bar's value.
    int value = 0;
    // Scroll: the pause bar's value.
    int pause = 0;
    // BoardSize: 1 to 8 times the design size; 0 fits the screen.
    double zoom = 0;
    // BoardBackground: the chroma key; invalid keeps the one chosen.
    QColor colour;
    // FareKind: the one kind to show, or the kinds to alternate between (a
    // kind the route lacks is passed over); neither: the next choice of the
    // key, from alternating to each of the route's kinds and back.
    std::optional<mirtos::FareKind> fareKind;
    std::vector<mirtos::FareKind> fareCycle;
    // Languages: the languages to turn on (Japanese among them), or the one
    // to turn on or off; neither: the key's next set. `seconds`: how long
    // each shows; none keeps the time chosen.
    std::vector<mirtos::Language> languages;
    std::optional<mirtos::Language> languageToggle;
    std::optional<int> seconds;

    friend bool operator==(const CommandArgs &, const CommandArgs &) = default;
};

} // namespace mirtos
