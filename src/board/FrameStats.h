#pragma once
// What a window delivered: how many frames, at what rate, and the longest
// wait between two frames of one continuous movement, which is what a
// viewer sees as a stutter. A movement is a run of frames each due one
// refresh after the last (a name moving a pixel or more a refresh); pauses
// and slower steps are not gaps.

#include "base/Clock.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace mirtos {

class FrameStats {
public:
    // A frame shown at `at`; `follows` when it was due one refresh after
    // the frame before it, that is, the picture was moving.
    void frame(Clock::TimePoint at, bool follows);

    std::int64_t frames() const { return frames_; }
    // Frames that followed the one before, and the time they covered.
    std::int64_t movingFrames() const { return moving_; }
    Clock::Duration movingTime() const { return movingTime_; }
    Clock::Duration longestGap() const { return longest_; }

    // One line for the terminal, over `span` of running.
    QString report(Clock::Duration span) const;

private:
    std::int64_t frames_ = 0, moving_ = 0;
    std::optional<Clock::TimePoint> last_;
    Clock::Duration movingTime_{}, longest_{};
};

} // namespace mirtos
