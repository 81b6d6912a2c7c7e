#include "sound/SoftLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace mirtos {

namespace {

// The level a peak of `level` (a fraction of full scale) is brought to:
// itself under the threshold, above it a curve that meets it smoothly and
// flattens toward the ceiling.
double limitedPeak(double level)
{
    if (level <= kLimiterThreshold)
        return level;
    constexpr double kRoom = kLimiterCeiling - kLimiterThreshold;
    return kLimiterThreshold + kRoom * std::tanh((level - kLimiterThreshold) / kRoom);
}

} // namespace

void amplifyLimited(std::int16_t *samples, std::size_t frames, int channels, double gain, int sampleRate)
{
    if (!samples || frames == 0 || channels <= 0 || sampleRate <= 0)
        return;
    const auto width = static_cast<std::size_t>(channels);
    constexpr double kFullScale = 32767.0;
    // The gain each frame needs for its own peak to land on the curve.
    std::vector<double> limit(frames, 1.0);
    bool limits = false;
    for (std::size_t f = 0; f < frames; ++f) {
        int peak = 0;
        for (std::size_t c = 0; c < width; ++c)
            peak = std::max(peak, std::abs(static_cast<int>(samples[f * width + c])));
        const double level = peak * gain / kFullScale;
        if (level > kLimiterThreshold) {
            limit[f] = limitedPeak(level) / level;
            limits = true;
        }
    }
    if (limits) {
        // The gain falls over 2 ms ahead of a peak and recovers over 50 ms
        // after it: never above what any frame needs, and without steps.
        const double attack = 1.0 / (0.002 * sampleRate);
        const double release = 1.0 / (0.050 * sampleRate);
        for (std::size_t f = 1; f < frames; ++f)
            limit[f] = std::min(limit[f], limit[f - 1] + release);
        for (std::size_t f = frames - 1; f > 0; --f)
            limit[f - 1] = std::min(limit[f - 1], limit[f] + attack);
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const double g = gain * limit[f];
        for (std::size_t c = 0; c < width; ++c) {
            std::int16_t &s = samples[f * width + c];
            s = static_cast<std::int16_t>(std::lround(s * g));
        }
    }
}

} // namespace mirtos
