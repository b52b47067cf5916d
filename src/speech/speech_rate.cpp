#include "speech_rate.h"

#include <algorithm>

int speechd_rate(int speed)
{
    // 150 is the backend's own default pace (0; espeak-ng ~170 wpm). Below it the
    // scale runs linearly down to the backend's slowest (-100 at 50; espeak-ng
    // cannot go under ~80 wpm); above it 300 reaches +60, about twice the normal
    // pace (~340 wpm), which is clearly fast yet still intelligible.
    const int clamped = std::clamp(speed, 50, 300);
    if (clamped <= 150)
        return clamped - 150;
    return (clamped - 150) * 2 / 5;
}
