#include "base/ClockDriver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// Turns of the event loop until the driver goes idle; a cap instead of a
// hang should it never stop.
int turnsUntilIdle(const ClockDriver &driver)
{
    int turns = 0;
    while (driver.active() && turns < 1000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    return turns;
}

struct Ran {
    int tag;
    std::int64_t ms;
    bool operator==(const Ran &) const = default;
};

TEST(ClockDriverTest, RunsEveryPendingCallAtItsTimeAndStopsWhenNoneIsLeft)
{
    // A call is scheduled up front (`after` 0) or by the call tagged `after`,
    // `delayMs` later; `cancels` names a call it cancels when it runs.
    struct Call {
        int tag;
        int delayMs;
        int after = 0;
        int cancels = 0;
        bool cancelledUpFront = false;
    };
    const struct {
        const char *name;
        std::vector<Call> calls;
        std::vector<Ran> want;
    } cases[] = {
        {"time order", {{1, 30}, {2, 10}, {3, 20}}, {{2, 10}, {3, 20}, {1, 30}}},
        {"equal times, first scheduled first", {{1, 10}, {2, 10}, {3, 0}}, {{3, 0}, {1, 10}, {2, 10}}},
        {"scheduled by a call", {{1, 10}, {2, 5, 1}, {3, 12}, {4, 0, 2}}, {{1, 10}, {3, 12}, {2, 15}, {4, 15}}},
        {"a call in the past runs now: time never goes back", {{1, 10}, {2, -5, 1}}, {{1, 10}, {2, 10}}},
        {"cancelled up front", {{1, 10}, {2, 20, 0, 0, true}, {3, 30}}, {{1, 10}, {3, 30}}},
        {"cancelled by a call", {{1, 10, 0, 2}, {2, 20}}, {{1, 10}}},
        {"the last call cancelled", {{1, 10, 0, 2}, {2, 3000}}, {{1, 10}}},
        {"nothing pending", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock time;
        ClockDriver driver(time);
        std::vector<Ran> ran;
        std::map<int, Clock::TimerId> ids;
        std::function<void(const Call &)> schedule = [&](const Call &call) {
            ids[call.tag] = time.callAfter(std::chrono::milliseconds(call.delayMs), [&, call] {
                EXPECT_TRUE(ran.empty() || time.now().count() / 1000000 >= ran.back().ms);
                ran.push_back({call.tag, time.now().count() / 1000000});
                if (call.cancels)
                    time.cancel(ids.at(call.cancels));
                for (const Call &next : c.calls)
                    if (next.after == call.tag)
                        schedule(next);
            });
        };
        for (const Call &call : c.calls)
            if (!call.after)
                schedule(call);
        for (const Call &call : c.calls)
            if (call.cancelledUpFront)
                time.cancel(ids.at(call.tag));

        EXPECT_LT(turnsUntilIdle(driver), 1000);
        EXPECT_EQ(ran, c.want);
        EXPECT_FALSE(driver.active());
        EXPECT_EQ(time.pendingCount(), 0u);
        if (!c.want.empty()) {
            EXPECT_EQ(time.now(), std::chrono::milliseconds(c.want.back().ms)) << "no further than the last call";
        }
    }
}

TEST(ClockDriverTest, WhatACallPostsIsHandledBeforeTimeMovesOn)
{
    ManualClock time;
    ClockDriver driver(time);
    std::vector<std::string> order;
    time.callAfter(10ms, [&] {
        order.push_back("first");
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { order.push_back("posted"); }, Qt::QueuedConnection);
    });
    time.callAfter(10ms, [&] { order.push_back("second"); });
    turnsUntilIdle(driver);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "posted", "second"}));
}

TEST(ClockDriverTest, WakesForCallsScheduledBeforeItAndAfterItWentIdle)
{
    ManualClock time;
    bool early = false, late = false;
    time.callAfter(3s, [&] { early = true; });
    ClockDriver driver(time);
    EXPECT_TRUE(driver.active());
    turnsUntilIdle(driver);
    EXPECT_TRUE(early);
    EXPECT_EQ(time.now(), 3s);

    QCoreApplication::processEvents();
    EXPECT_FALSE(driver.active()) << "an idle driver stays idle";
    time.callAfter(1s, [&] { late = true; });
    EXPECT_TRUE(driver.active());
    turnsUntilIdle(driver);
    EXPECT_TRUE(late);
    EXPECT_EQ(time.now(), 4s);
}

TEST(ManualClockTest, RunNextJumpsToTheEarliestCallOnly)
{
    ManualClock c;
    EXPECT_EQ(c.nextDue(), std::nullopt);
    EXPECT_FALSE(c.runNext());
    std::vector<int> ran;
    c.callAfter(20ms, [&] { ran.push_back(2); });
    c.callAfter(5ms, [&] { ran.push_back(1); });
    EXPECT_EQ(c.nextDue(), 5ms);
    EXPECT_TRUE(c.runNext());
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(c.now(), 5ms);
    EXPECT_EQ(c.nextDue(), 20ms);
    c.advance(30ms);
    EXPECT_EQ(c.now(), 35ms);
    c.callAfter(-1ms, [&] { ran.push_back(3); });
    EXPECT_TRUE(c.runNext());
    EXPECT_EQ(c.now(), 35ms) << "a call already due runs without moving time back";
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace mirtos
