#pragma once
// The benchmarks' wait for the program: its event loop run on the real
// clock until something holds.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace mirtos::bench {

// Runs the event loop until `done` holds or `ms` of wall time have gone;
// false when the time ran out. `waitMs` lets each pass sleep that long for
// events (0: spin, for timing a reply to the microsecond).
template <typename Done> bool runEventsUntil(Done done, qint64 ms, int waitMs = 0)
{
    QElapsedTimer deadline;
    deadline.start();
    while (!done()) {
        if (deadline.elapsed() > ms)
            return false;
        if (waitMs > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, waitMs);
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

} // namespace mirtos::bench
