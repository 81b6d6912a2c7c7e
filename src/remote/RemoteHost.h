#pragma once
// What the remote control sees of the program and what it may ask of it.
// The server knows nothing else of the program: the app gives it a host,
// and tests give it a fake one. Its commands are the program's own
// (CommandId), refused or taken by the same rule as every other input.

#include "board/BoardScene.h"
#include "core/CommandId.h"
#include "core/CommandModel.h"
#include "core/CommandRules.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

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
    // The kind of fare shown, the kinds the route has, the kinds turned on
    // (one: the board is fixed on it) and the seconds each shows; whether
    // the command may fix the board on each kind now.
    FareKind fareKind = FareKind::Adult;
    std::vector<FareKind> fareKinds{FareKind::Adult};
    std::vector<FareKind> fareCycle{FareKind::Adult};
    bool fareAlternates = false;
    int fareCycleSeconds = 5;
    std::array<bool, 4> fareKindEnabled{};
    // The stop shown's name in each language it has (empty in the others),
    // the language the strip shows it in now, the languages turned on and
    // the seconds each shows; whether the command may turn each on or off
    // now.
    std::array<QString, kLanguageCount> stopNames{};
    Language language = Language::Ja;
    std::vector<Language> languages{Language::Ja};
    int languageSeconds = 5;
    std::array<bool, kLanguageCount> languageEnabled{};
    // Every command's status now, as the command model gives it.
    std::array<CommandStatus, kCommandCount> commands{};
    friend bool operator==(const RemoteState &, const RemoteState &) = default;
};

// The state as the API's JSON object; its "enabled" and "checked" hold the
// commands the API gives, by their names.
QJsonObject toJson(const RemoteState &state);

// One command of the API, read: the program's command and what it is given.
struct RemoteCommand {
    CommandId id = CommandId::StepForward;
    CommandArgs args;
    friend bool operator==(const RemoteCommand &, const RemoteCommand &) = default;
};

// One form of a command body, as the API takes it: the "command" name,
// the field and value that choose among a name's forms (none when it has one
// form), the other fields it takes, what it does and an example body. The
// API's commands are exactly these; the guide's list, the fuzzer's
// dictionary and the phone page's buttons follow them.
struct RemoteCommandForm {
    QString command;
    QString field;
    QJsonValue selector;
    CommandId id;
    QStringList fields;
    QString doc;
    QByteArray example;
};
const std::vector<RemoteCommandForm> &remoteCommandForms();
// The commands the API gives, once each, in the order of their forms.
std::vector<CommandId> remoteCommandIds();
// The forms as the guide lists them: a Markdown table, a line a form.
QString remoteCommandTable();

// The largest command body taken.
inline constexpr qsizetype kMaxCommandBytes = 4096;

// One JSON command body; nullopt with a Japanese message naming what is
// wrong (not JSON, an unknown command, a missing or wrong field).
std::optional<RemoteCommand> parseRemoteCommand(const QByteArray &body, QString *error);

class RemoteHost {
public:
    virtual ~RemoteHost() = default;
    virtual RemoteState state() const = 0;
    // Gives the command as every input of the program does; refused with
    // the reason when the rule does not allow it now.
    virtual CommandModel::Answer give(const RemoteCommand &command) = 0;
    // The board's scene as it stands, to paint at any size.
    virtual BoardScene scene() const = 0;
};

} // namespace mirtos
