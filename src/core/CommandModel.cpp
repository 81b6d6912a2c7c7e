#include "core/CommandModel.h"

#include <utility>

namespace mirtos {

namespace {

CommandQueue::Kind queueKind(CommandDelivery delivery)
{
    switch (delivery) {
    case CommandDelivery::Step: return CommandQueue::Kind::Step;
    case CommandDelivery::Entry: return CommandQueue::Kind::Entry;
    case CommandDelivery::Urgent: return CommandQueue::Kind::Urgent;
    case CommandDelivery::Now:
    case CommandDelivery::Queued:
    case CommandDelivery::Followed: break;
    }
    return CommandQueue::Kind::Normal;
}

// The key under which a waiting command gives way to a newer one of its
// kind: the three backlights are one choice; steps and entries each count.
int coalescingKey(CommandId id, CommandDelivery delivery)
{
    if (delivery != CommandDelivery::Urgent && delivery != CommandDelivery::Queued)
        return CommandQueue::kAlone;
    return backlightState(id) ? static_cast<int>(CommandId::BacklightOff) : static_cast<int>(id);
}

// The switches a trigger without `on` turns over.
bool isSwitch(CommandId id)
{
    return id == CommandId::Blank || id == CommandId::LateNight || id == CommandId::BoardFullScreen ||
           id == CommandId::Record;
}

} // namespace

CommandModel::CommandModel(CommandQueue &queue, QObject *parent) : QObject(parent), queue_(queue)
{
    queue_.changed = [this] { refresh(); };
}

CommandModel::~CommandModel()
{
    queue_.changed = nullptr;
}

void CommandModel::setSituation(std::function<CommandSituation()> situation)
{
    situation_ = std::move(situation);
}

void CommandModel::setHandler(CommandId id, Handler handler)
{
    handlers_[static_cast<std::size_t>(id)] = std::move(handler);
}

CommandSituation CommandModel::situation() const
{
    CommandSituation s = situation_ ? situation_() : CommandSituation{};
    if (!held_.isEmpty())
        s.heldBy = held_.last();
    return s;
}

CommandStatus CommandModel::status(CommandId id) const
{
    return statusIn(id, situation());
}

CommandStatus CommandModel::status(CommandId id, const CommandArgs &args) const
{
    const CommandSituation s = situation();
    CommandStatus st = statusIn(id, s);
    if (const std::optional<bool> checked = argumentChecked(id, args, s))
        st.checked = *checked;
    if (st.enabled)
        if (QString refused = argumentRefusal(id, args, s); !refused.isEmpty()) {
            st.enabled = false;
            st.reason = std::move(refused);
        }
    return st;
}

CommandStatus CommandModel::statusIn(CommandId id, const CommandSituation &s) const
{
    CommandStatus st = commandStatus(id, s);
    if (id == CommandId::Blank && pendingBlank_)
        st.checked = pendingBlank_->value;
    if (const std::optional<int> light = backlightState(id); light && pendingBacklight_)
        st.checked = *light == pendingBacklight_->value;
    return st;
}

int CommandModel::chosenBacklight() const
{
    return pendingBacklight_ ? pendingBacklight_->value : situation().backlight;
}

CommandModel::Answer CommandModel::trigger(CommandId id, CommandArgs args)
{
    const CommandStatus st = status(id, args);
    if (!st.enabled)
        return {false, st.reason};
    const Handler &handler = handlers_[static_cast<std::size_t>(id)];
    if (!handler)
        return {false, QStringLiteral("この操作はここでは使えません")};
    if (isSwitch(id) && !args.on)
        args.on = !st.checked;
    const CommandDelivery delivery = commandInfo(id).delivery;
    if (delivery == CommandDelivery::Now) {
        handler(args, [] {});
        refresh();
        return {true, {}};
    }
    const unsigned long serial = ++serial_;
    if (id == CommandId::Blank)
        pendingBlank_ = Pending<bool>{args.on.value_or(true), serial};
    else if (const std::optional<int> light = backlightState(id))
        pendingBacklight_ = Pending<int>{*light, serial};
    CommandQueue::Allowed rule;
    if (delivery != CommandDelivery::Followed) {
        rule = [this, serial, atTurn = ruleAtTurn(id)] {
            if (atTurn())
                return true;
            clearPending(serial);
            return false;
        };
    }
    const bool posted = queue_.post(
        [this, serial, handler, args](Done done) {
            handler(args, std::move(done));
            clearPending(serial);
        },
        std::move(rule), queueKind(delivery), coalescingKey(id, delivery));
    if (!posted)
        clearPending(serial);
    refresh();
    if (!posted)
        return {false, QStringLiteral("待っている操作が多すぎます。少し待ってからもう一度どうぞ"), true};
    return {true, {}};
}

void CommandModel::clearPending(unsigned long serial)
{
    if (pendingBlank_ && pendingBlank_->serial == serial)
        pendingBlank_.reset();
    if (pendingBacklight_ && pendingBacklight_->serial == serial)
        pendingBacklight_.reset();
}

CommandQueue::Allowed CommandModel::ruleAtTurn(CommandId id)
{
    return [this, id] {
        CommandSituation s = situation_ ? situation_() : CommandSituation{};
        s.heldBy.clear();
        return commandStatus(id, s).enabled;
    };
}

void CommandModel::hold(const QString &box)
{
    held_.append(box);
    refresh();
}

void CommandModel::release(const QString &box)
{
    held_.removeOne(box);
    refresh();
}

void CommandModel::refresh()
{
    const CommandSituation s = situation();
    bool differs = false;
    for (const CommandInfo &info : commandCatalogue()) {
        CommandStatus st = statusIn(info.id, s);
        CommandStatus &last = shown_[static_cast<std::size_t>(info.id)];
        if (st != last) {
            last = std::move(st);
            differs = true;
        }
    }
    if (differs)
        Q_EMIT changed();
}

} // namespace mirtos

#include "moc_CommandModel.cpp"
