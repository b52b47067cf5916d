#pragma once

#include "speech_engine.h"
#include "speech_engine_registry.h"
#include "speech_recognizer.h"

#include <memory>

// The settings the speech layer reads (see platform/settings.h).
inline constexpr const char *kSpeechKeySetting = "TRADUTTORE_SPEECH_KEY";
inline constexpr const char *kSpeechUrlSetting = "TRADUTTORE_SPEECH_URL";

// Declares them, so that the user's configuration file may hold them.
void declare_speech_settings();

// The read-aloud engine is chosen by make_speech_engine()
// (speech_engine_registry.h); the recognizer here, configured from the
// settings.
std::unique_ptr<SpeechRecognizer> make_speech_recognizer();
