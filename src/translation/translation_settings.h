#pragma once

// The settings the translation layer reads (see platform/settings.h).
inline constexpr const char *kTranslateEngineSetting = "TRADUTTORE_TRANSLATE_ENGINE";
inline constexpr const char *kTranslateKeySetting = "TRADUTTORE_TRANSLATE_KEY";
inline constexpr const char *kTranslateUrlSetting = "TRADUTTORE_TRANSLATE_URL";
inline constexpr const char *kTranslateClientSetting = "TRADUTTORE_TRANSLATE_CLIENT";
inline constexpr const char *kLibreTranslateUrlSetting = "TRADUTTORE_LIBRETRANSLATE_URL";
inline constexpr const char *kLibreTranslateKeySetting = "TRADUTTORE_LIBRETRANSLATE_KEY";

// Declares them, so that the user's configuration file may hold them.
void declare_translation_settings();
