#include "translation_settings.h"

#include "platform/settings.h"

void declare_translation_settings()
{
    declare_settings(
        {QLatin1StringView(kTranslateEngineSetting), QLatin1StringView(kTranslateKeySetting),
         QLatin1StringView(kTranslateUrlSetting), QLatin1StringView(kTranslateClientSetting),
         QLatin1StringView(kLibreTranslateUrlSetting),
         QLatin1StringView(kLibreTranslateKeySetting)});
}
