#pragma once
// A gain with a soft limiter after it, for sounds whose peaks may pass full
// scale once amplified. Peaks above the threshold bend smoothly toward a
// ceiling just under full scale; the gain that does it moves smoothly (it
// falls ahead of a peak and recovers after it), so nothing is cut square.
// A sound that stays under the threshold is only amplified.

#include <cstddef>
#include <cstdint>

namespace mirtos {

// Where the limiter starts to act, and the ceiling it never reaches, as
// fractions of full scale (about -3 dB and -0.2 dB).
inline constexpr double kLimiterThreshold = 0.7;
inline constexpr double kLimiterCeiling = 0.98;

// Scales `frames` frames of interleaved 16-bit samples by `gain` in place;
// all channels of a frame share one limiter gain.
void amplifyLimited(std::int16_t *samples, std::size_t frames, int channels, double gain, int sampleRate);

} // namespace mirtos
