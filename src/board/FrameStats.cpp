/*
 * Accumulates frame counts and gaps in frame() and turns the totals into text in report().
 */
#include "board/FrameStats.h"

namespace mirtos {

void FrameStats::frame(Clock::TimePoint at, bool follows)
{
    ++frames_;
    // A first frame, or one timed before its predecessor, still counts as a frame but adds no gap.
    if (follows && last_ && at >= *last_) {
        const Clock::Duration gap = at - *last_;
        ++moving_;
        movingTime_ += gap;
        longest_ = std::max(longest_, gap);
    }
    last_ = at;
}

QString FrameStats::report(Clock::Duration span) const
{
    using Ms = std::chrono::duration<double, std::milli>;
    const double seconds = std::chrono::duration<double>(span).count();
    const double moving = std::chrono::duration<double>(movingTime_).count();
    // Following frames at 16 and 33 ms after one at 0 give 2 / 0.033 s = 60.6/s, longest gap 17.0
    // ms.
    return QStringLiteral("frames: %1 in %2 s (%3/s); while moving: %4/s, longest gap %5 ms")
        .arg(frames_)
        .arg(seconds, 0, 'f', 1)
        .arg(seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0, 0, 'f', 1)
        .arg(moving > 0 ? static_cast<double>(moving_) / moving : 0.0, 0, 'f', 1)
        .arg(Ms(longest_).count(), 0, 'f', 1);
}

} // namespace mirtos
