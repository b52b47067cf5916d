#pragma once

// The speaking speed the window offers: higher is faster; the normal speed
// is the engine's own default pace.
inline constexpr int kMinSpeed = 50;
inline constexpr int kMaxSpeed = 300;
inline constexpr int kNormalSpeed = 150;

// The window's speed, kMinSpeed..kMaxSpeed, as a rate that every engine
// scales to its own: -100 its slowest, 0 its default pace, +100 its fastest.
int engine_rate_percent(int speed);
