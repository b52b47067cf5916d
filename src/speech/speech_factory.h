#pragma once

#include "speech_engine.h"
#include "speech_engine_registry.h"
#include "speech_recognizer.h"
#include "speech_settings.h"

#include <memory>

// The read-aloud engine is chosen by make_speech_engine()
// (speech_engine_registry.h); the recognizer here, configured from the
// settings.
std::unique_ptr<SpeechRecognizer> make_speech_recognizer();
