#pragma once

#include <QString>

// What the voice dialog tells a user with no voice to choose from: where this
// system's read-aloud voices come from and how to get one. Italian sentences,
// the last ending with a full stop.
QString no_voice_advice();
