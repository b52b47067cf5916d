#include "speech_factory.h"

#include "google_speech_recognizer.h"
#include "platform/settings.h"

void declare_speech_settings()
{
    declare_settings({QLatin1StringView(kSpeechKeySetting), QLatin1StringView(kSpeechUrlSetting)});
}

// make_speech_engine() is defined by the one *_engine_choice.cpp file that the
// build option puts in (src/speech/CMakeLists.txt).

std::unique_ptr<SpeechRecognizer> make_speech_recognizer()
{
    return std::make_unique<GoogleSpeechRecognizer>(SpeechSettings::from_environment());
}
