/*
 * Passes the speech layer's three setting names to declare_settings() in one call.
 */
#include "speech_settings.h"

#include "platform/settings.h"

void declare_speech_settings()
{
    declare_settings({QLatin1StringView(kSpeechKeySetting), QLatin1StringView(kSpeechUrlSetting),
                      QLatin1StringView(kSpeechEngineSetting)});
}
