#include "speech_rate.h"

#include <algorithm>

int engine_rate_percent(int speed)
{
    // The normal speed is the engine's own default pace (0; espeak-ng ~170 wpm).
    // Below it the scale runs linearly down to the backend's slowest (-100 at the
    // minimum; espeak-ng cannot go under ~80 wpm); above it the maximum reaches
    // +60, about twice the normal pace (~340 wpm), clearly fast yet intelligible.
    static_assert(kNormalSpeed - kMinSpeed == 100);
    const int clamped = std::clamp(speed, kMinSpeed, kMaxSpeed);
    if (clamped <= kNormalSpeed)
        return clamped - kNormalSpeed;
    return (clamped - kNormalSpeed) * 60 / (kMaxSpeed - kNormalSpeed);
}
