#pragma once
// The one rule for every command: from the program's situation, whether the
// command may be given now (and why not) and whether its switch shows on.
// Nothing else decides it: the panel, the keys, the drive box, the board's
// menu and the remote control all show and obey what this says.

#include "core/CommandId.h"
#include "core/TripDrive.h"

#include <QString>

#include <array>

namespace mirtos {

// What the rule reads. The program fills it from its parts; tests give it
// as a table.
struct CommandSituation {
    // The box that holds the windows (「設定」, 「ﾊﾞｰｼﾞｮﾝ」, a cell's
    // settings); empty when none.
    QString heldBy;
    bool closing = false;    // the program is ending
    bool routeReady = false; // a route set has shown its first stop
    bool lampTest = false;   // a route set is running its lamp test
    bool blank = false;
    bool lateNight = false;
    int backlight = 0; // 0 OFF, 1 ON1, 2 ON2
    bool speechAvailable = false;
    // The announcement group as its events left it: on once a file was read
    // with speech, off when the next one could not be; its buttons on once
    // any file was read with speech.
    bool tapeGroup = false;
    bool tapeButtons = false;
    TripDrive::State drive = TripDrive::State::Stopped;
    bool atLastStop = false;   // the board shows the route's last row
    bool waitForVoice = false; // departures wait for their announcements
    enum class Recording { Idle, Recording, Finishing };
    Recording recording = Recording::Idle;
    bool fullScreen = false;
    // The kinds of fare the route has, by FareKind (adult always), and
    // whether the board alternates between some of them.
    std::array<bool, 4> fareKinds{true, false, false, false};
    bool fareKindsAlternate = false;
    FareKind fareKindShown = FareKind::Adult;
    // The languages turned on for the strip, by languageIndex() (Japanese
    // always).
    std::array<bool, kLanguageCount> languagesOn{true, false, false, false, false};

    friend bool operator==(const CommandSituation &, const CommandSituation &) = default;
};

struct CommandStatus {
    bool enabled = false;
    bool checked = false;
    QString reason; // why not enabled, in Japanese; empty when enabled

    friend bool operator==(const CommandStatus &, const CommandStatus &) = default;
};

CommandStatus commandStatus(CommandId id, const CommandSituation &situation);

// Why the command may not be given with these arguments now, in Japanese;
// empty when it may. Read once the command itself is allowed.
QString argumentRefusal(CommandId id, const CommandArgs &args, const CommandSituation &situation);
// Whether the command's entry for these arguments shows on: the kind the
// board is fixed on, or alternating; nothing where the arguments do not
// change what the switch shows.
std::optional<bool> argumentChecked(CommandId id, const CommandArgs &args, const CommandSituation &situation);

} // namespace mirtos
