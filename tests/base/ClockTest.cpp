#include "base/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

TEST(ManualClockTest, CallsFallDueInTimeOrderIncludingOnesScheduledMeanwhile)
{
    ManualClock c;
    std::vector<std::pair<int, std::int64_t>> ran;
    const auto at = [&](int tag) { return [&, tag] { ran.push_back({tag, c.now().count() / 1000000}); }; };
    c.callAfter(30ms, at(3));
    c.callAfter(10ms, [&] {
        ran.push_back({1, c.now().count() / 1000000});
        c.callAfter(5ms, at(2)); // due at 15 ms, inside this advance
    });
    const auto cancelled = c.callAfter(20ms, at(99));
    c.cancel(cancelled);
    c.callAfter(50ms, at(4));

    c.advance(40ms);
    EXPECT_EQ(ran, (std::vector<std::pair<int, std::int64_t>>{{1, 10}, {2, 15}, {3, 30}}));
    EXPECT_EQ(c.now(), 40ms);
    EXPECT_EQ(c.pendingCount(), 1u);
    c.advance(10ms);
    EXPECT_EQ(ran.back(), (std::pair<int, std::int64_t>{4, 50}));
}

TEST(ManualClockTest, ScopedClockInstallsAndRestores)
{
    Clock &real = clock();
    {
        ManualClock c;
        ScopedClock use(c);
        EXPECT_EQ(&clock(), &c);
    }
    EXPECT_EQ(&clock(), &real);
}

TEST(RealClockTest, FiresOnTheEventLoopAndCancelStopsACall)
{
    bool fired = false, cancelledFired = false;
    const auto id = clock().callAfter(1ms, [&] { cancelledFired = true; });
    clock().callAfter(2ms, [&] { fired = true; });
    clock().cancel(id);
    QElapsedTimer waited;
    waited.start();
    while (!fired && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(cancelledFired);
    EXPECT_GE(clock().now() - Clock::TimePoint{}, 0ns);
}

} // namespace
} // namespace mirtos
