/*
 * Feeds made-up frame times to a FrameStats and checks its totals and its one-line report. Since
 * each time is passed in, the results do not depend on a real clock.
 */
#include "board/FrameStats.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

struct ShownFrame {
    Clock::Duration at;
    // Whether the frame continues the movement of the one before; without it the time between the
    // two is a pause.
    bool follows;
};

TEST(FrameStats, GapsAreMeasuredOnlyWithinAMovement)
{
    const struct {
        const char *what;
        std::vector<ShownFrame> frames;
        // Counts closed gaps, not frames: the pause case has five frames but gaps of 16, 16 and 24
        // ms, so 3 and 56 ms.
        std::int64_t moving;
        Clock::Duration movingTime, longest;
    } cases[] = {
        {"a steady movement", {{0ms, false}, {16ms, true}, {33ms, true}, {50ms, true}}, 3, 50ms, 17ms},
        {"a pause is not a gap",
         {{0ms, false}, {16ms, true}, {1000ms, false}, {1016ms, true}, {1040ms, true}},
         3,
         56ms,
         24ms},
        {"a first frame follows nothing", {{5ms, true}}, 0, 0ms, 0ms},
        {"frames out of order are not gaps", {{20ms, false}, {10ms, true}}, 0, 0ms, 0ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FrameStats stats;
        for (const ShownFrame &f : c.frames)
            stats.frame(Clock::TimePoint(f.at), f.follows);
        EXPECT_EQ(stats.frames(), static_cast<std::int64_t>(c.frames.size()));
        EXPECT_EQ(stats.movingFrames(), c.moving);
        EXPECT_EQ(stats.movingTime(), c.movingTime);
        EXPECT_EQ(stats.longestGap(), c.longest);
    }
}

TEST(FrameStats, ReportsRatesAndTheLongestGap)
{
    FrameStats stats;
    EXPECT_EQ(stats.report(0s), QStringLiteral("frames: 0 in 0.0 s (0.0/s); while moving: 0.0/s, longest gap 0.0 ms"));
    // Sixty gaps of 16.667 ms last 1.00002 s, hence 60.0/s. The late frame at 2 s joins the total
    // (62 / 4 s = 15.5/s) but adds no gap.
    for (int i = 0; i <= 60; ++i)
        stats.frame(Clock::TimePoint(std::chrono::microseconds(i * 16667)), i > 0);
    stats.frame(Clock::TimePoint(2s), false);
    EXPECT_EQ(stats.report(4s),
              QStringLiteral("frames: 62 in 4.0 s (15.5/s); while moving: 60.0/s, longest gap 16.7 ms"));
}

} // namespace
} // namespace mirtos
