#include "base/ClockDriver.h"

namespace mirtos {

ClockDriver::ClockDriver(ManualClock &clock) : clock_(clock)
{
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    QObject::connect(&idle_, &QTimer::timeout, [this] { step(); });
    clock_.onScheduled = [this] { wake(); };
    wake(); // calls scheduled before the driver came
}

ClockDriver::~ClockDriver()
{
    clock_.onScheduled = nullptr;
}

void ClockDriver::wake()
{
    if (clock_.pendingCount() && !idle_.isActive())
        idle_.start();
}

void ClockDriver::step()
{
    // One call per turn: what it posts runs before time moves on. Nothing
    // pending leaves the timer stopped, and the loop may end.
    clock_.runNext();
    wake();
}

} // namespace mirtos
