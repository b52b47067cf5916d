#include "speech_factory.h"

#include "google_speech_recognizer.h"
#include "platform/settings.h"

void declare_speech_settings()
{
    declare_settings({QLatin1StringView(kSpeechKeySetting), QLatin1StringView(kSpeechUrlSetting),
                      QLatin1StringView(kSpeechEngineSetting)});
}

std::unique_ptr<SpeechRecognizer> make_speech_recognizer()
{
    return std::make_unique<GoogleSpeechRecognizer>(SpeechSettings::from_environment());
}
