#pragma once

// The speaking speed the window offers: higher is faster; the normal speed
// is the engine's own default pace.
inline constexpr int kMinSpeed = 50;
inline constexpr int kMaxSpeed = 300;
inline constexpr int kNormalSpeed = 150;

// The window's speed, kMinSpeed..kMaxSpeed, as a speech-dispatcher rate, -100..100.
int speechd_rate(int speed);
