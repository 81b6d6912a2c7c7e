#pragma once
// Runs a ManualClock on the event loop for runs nobody watches: whenever the
// loop has nothing else to do, time jumps to the next pending call and runs
// it, so a three-second wait takes no time at all. Events a call posts are
// handled before the next call, as they would be on the real clock.

#include "base/Clock.h"

#include <QTimer>

namespace mirtos {

class ClockDriver {
public:
    // Drives `clock` from now on; it must outlive the driver.
    explicit ClockDriver(ManualClock &clock);
    ~ClockDriver();
    ClockDriver(const ClockDriver &) = delete;
    ClockDriver &operator=(const ClockDriver &) = delete;

    // Armed while calls are pending: an idle turn of the loop is due.
    bool active() const { return idle_.isActive(); }

private:
    void wake();
    void step();

    ManualClock &clock_;
    QTimer idle_; // zero timeout: fires once the loop has handled its events
};

} // namespace mirtos
