#pragma once
// Which kind of fare the board shows: the kinds the user turned on that the
// route has, one after another for a set time each, or the one kind when
// only one is left. Real boards alternate the whole fare table between
// kinds with a lamp naming the one shown; the time runs on the clock.

#include "base/Clock.h"
#include "core/CommandId.h"
#include "core/FareTable.h"
#include "core/StopDisplay.h"
#include "farefile/FareKind.h"

#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

namespace mirtos {

class FareKindCycle {
public:
    static constexpr std::chrono::seconds kDefaultPerKind{5};

    FareKindCycle(const RouteState &route, StopDisplay &display) : route_(route), display_(display) {}
    ~FareKindCycle() { stop(); }
    FareKindCycle(const FareKindCycle &) = delete;
    FareKindCycle &operator=(const FareKindCycle &) = delete;

    // The kinds turned on, in the order they show, and how long each shows.
    // The kind shown stays when it is still among them, and its time starts
    // anew.
    void choose(std::vector<FareKind> kinds, Clock::Duration perKind);
    const std::vector<FareKind> &chosen() const { return chosen_; }
    Clock::Duration perKind() const { return perKind_; }

    // The kinds the board goes through now: those turned on that the route
    // has; adult alone when none is.
    std::vector<FareKind> shownKinds() const;
    FareKind current() const { return current_; }
    bool alternates() const { return shownKinds().size() > 1; }
    // The board's fare-kind lamps for the kind shown: what tells the route's
    // kinds apart, 大人 / 小児 first, then 現金 / IC; both dark on a route
    // with adult alone.
    std::array<QString, 2> lampTexts() const;

    // What the key's next press turns on: alternating, the route's first
    // kind; one kind, the route's next; its last, every kind alternating.
    std::vector<FareKind> nextChoice() const;
    // The kinds a fareKind command turns on: its one kind, its cycle, or
    // the key's next choice when it gives neither.
    std::vector<FareKind> choiceFor(const CommandArgs &args) const;

    const RouteState &route() const { return route_; }

    // A route has been loaded: its first kind is the one shown, and the
    // cycle waits for the first stop.
    void routeLoaded();
    // The first stop shows: the cycle runs from now.
    void start();

    // Whether the board shows fares now (not during a lamp test or while
    // blanked): a change of kind redraws them only then.
    std::function<bool()> faresShown;
    // Told after the kind shown or the kinds to go through have changed.
    std::function<void()> changed;

private:
    void show(FareKind kind);
    void arm();
    void stop();
    void tick();

    const RouteState &route_;
    StopDisplay &display_;
    std::vector<FareKind> chosen_{kFareKinds.begin(), kFareKinds.end()};
    Clock::Duration perKind_ = kDefaultPerKind;
    FareKind current_ = FareKind::Adult;
    bool running_ = false;
    Clock::TimerId timer_ = 0;
};

} // namespace mirtos
