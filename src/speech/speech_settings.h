#pragma once

// The settings the speech layer reads (see platform/settings.h).
inline constexpr const char *kSpeechKeySetting = "TRADUTTORE_SPEECH_KEY";
inline constexpr const char *kSpeechUrlSetting = "TRADUTTORE_SPEECH_URL";
// The read-aloud engine, by name (speech_engine_registry.h).
inline constexpr const char *kSpeechEngineSetting = "TRADUTTORE_TTS_ENGINE";

// Declares them, so that the user's configuration file may hold them.
void declare_speech_settings();
