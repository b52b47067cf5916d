#pragma once

#include "voice_info.h"

#include <QList>

// Orders a long voice list for choosing: voices for Italian, the language of
// the interface, first; then by language and name.
void order_voices(QList<VoiceInfo> &voices);
