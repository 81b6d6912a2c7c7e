#include "core/FareKindCycle.h"

#include <algorithm>

namespace mirtos {

std::vector<FareKind> FareKindCycle::shownKinds() const
{
    std::vector<FareKind> out;
    for (const FareKind kind : chosen_)
        if (route_.hasKind(kind) && std::find(out.begin(), out.end(), kind) == out.end())
            out.push_back(kind);
    if (out.empty())
        out.push_back(FareKind::Adult);
    return out;
}

std::array<QString, 2> FareKindCycle::lampTexts() const
{
    bool ages = false, payments = false;
    for (const FareKind kind : route_.kinds()) {
        ages = ages || isChildKind(kind);
        payments = payments || isIcKind(kind);
    }
    const QString age = isChildKind(current_) ? QStringLiteral("小児") : QStringLiteral("大人");
    const QString payment = isIcKind(current_) ? QStringLiteral("IC") : QStringLiteral("現金");
    if (ages && payments)
        return {age, payment};
    if (ages)
        return {age, QString()};
    if (payments)
        return {payment, QString()};
    return {};
}

std::vector<FareKind> FareKindCycle::nextChoice() const
{
    const std::vector<FareKind> kinds = route_.kinds();
    if (alternates())
        return {kinds.front()};
    const auto at = std::find(kinds.begin(), kinds.end(), current_);
    if (at != kinds.end() && at + 1 != kinds.end())
        return {*(at + 1)};
    return {kFareKinds.begin(), kFareKinds.end()};
}

std::vector<FareKind> FareKindCycle::choiceFor(const CommandArgs &args) const
{
    if (args.fareKind)
        return {*args.fareKind};
    return args.fareCycle.empty() ? nextChoice() : args.fareCycle;
}

void FareKindCycle::choose(std::vector<FareKind> kinds, Clock::Duration perKind)
{
    chosen_ = std::move(kinds);
    perKind_ = std::max(perKind, Clock::Duration(std::chrono::seconds(1)));
    const std::vector<FareKind> shown = shownKinds();
    show(std::find(shown.begin(), shown.end(), current_) != shown.end() ? current_ : shown.front());
    if (running_)
        arm();
    if (changed)
        changed();
}

void FareKindCycle::routeLoaded()
{
    stop();
    running_ = false;
    current_ = shownKinds().front();
    display_.setFareKind(current_, false);
    if (changed)
        changed();
}

void FareKindCycle::start()
{
    running_ = true;
    arm();
}

void FareKindCycle::show(FareKind kind)
{
    current_ = kind;
    display_.setFareKind(kind, faresShown && faresShown());
}

void FareKindCycle::stop()
{
    if (timer_)
        clock().cancel(timer_);
    timer_ = 0;
}

void FareKindCycle::arm()
{
    stop();
    if (alternates())
        timer_ = clock().callAfter(perKind_, [this] {
            timer_ = 0;
            tick();
        });
}

void FareKindCycle::tick()
{
    const std::vector<FareKind> shown = shownKinds();
    const auto at = std::find(shown.begin(), shown.end(), current_);
    show(at == shown.end() || at + 1 == shown.end() ? shown.front() : *(at + 1));
    arm();
    if (changed)
        changed();
}

} // namespace mirtos
