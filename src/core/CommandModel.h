#pragma once
// The program's commands in one place. For every command the model tells
// whether it may be given now and whether its switch shows on (by the one
// rule of CommandRules), and carries it out when triggered: at once, or
// through the command queue, which asks the rule again when the command's
// turn comes. Every view binds to it: a button shows the status and
// triggers, a key triggers, the remote asks and triggers; none keeps a rule
// of its own.

#include "core/CommandId.h"
#include "core/CommandQueue.h"
#include "core/CommandRules.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace mirtos {

class CommandModel : public QObject {
    Q_OBJECT
public:
    using Done = CommandQueue::Done;
    // Carries a command out; calls `done` once it is over (a queued command
    // holds those behind it until then).
    using Handler = std::function<void(const CommandArgs &args, Done done)>;
    struct Answer {
        bool taken = false; // carried out, or queued for its turn
        QString reason;     // why not, when not taken
        bool busy = false;  // not taken only because too many commands wait
        explicit operator bool() const { return taken; }
    };

    explicit CommandModel(CommandQueue &queue, QObject *parent = nullptr);
    ~CommandModel() override;

    // Where the rule's situation comes from; asked afresh for every status.
    void setSituation(std::function<CommandSituation()> situation);
    void setHandler(CommandId id, Handler handler);

    // The situation the rule reads now.
    CommandSituation situation() const;
    // A switch just given shows its new state until its turn has come.
    CommandStatus status(CommandId id) const;
    // The status of giving it with `args`: refused as well when the rule
    // does not take those arguments now.
    CommandStatus status(CommandId id, const CommandArgs &args) const;
    bool enabled(CommandId id) const { return status(id).enabled; }
    bool checked(CommandId id) const { return status(id).checked; }
    // The backlight chosen: the one given last, or the board's.
    int chosenBacklight() const;

    // Gives the command when the rule allows it now, with arguments it
    // takes now. A switch given without `on` takes its other state.
    // Refused: the reason, and nothing happens.
    Answer trigger(CommandId id, CommandArgs args = {});

    // The rule a queued command meets at its turn: the rule of now, except
    // that a box opened after it was given does not hold it. The drive's
    // departures are queued under these rules too.
    CommandQueue::Allowed ruleAtTurn(CommandId id);

    // While a box is open (「設定」, 「ﾊﾞｰｼﾞｮﾝ」, …) every command is refused
    // with its name. Boxes nest; each hold has its release.
    void hold(const QString &box);
    void release(const QString &box);

    // Computes every status; changed() when any differs from the last.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    CommandStatus statusIn(CommandId id, const CommandSituation &s) const;
    void clearPending(unsigned long serial);

    CommandQueue &queue_;
    std::function<CommandSituation()> situation_;
    std::array<Handler, kCommandCount> handlers_;
    std::array<CommandStatus, kCommandCount> shown_{};
    QStringList held_;
    // A blank or backlight given and not yet carried out, with the serial
    // of the trigger that gave it.
    template <typename T> struct Pending {
        T value;
        unsigned long serial;
    };
    std::optional<Pending<bool>> pendingBlank_;
    std::optional<Pending<int>> pendingBacklight_;
    unsigned long serial_ = 0;
};

} // namespace mirtos
