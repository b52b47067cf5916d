#pragma once

// The window's speed, 50..300, as a speech-dispatcher rate, -100..100.
int speechd_rate(int speed);
