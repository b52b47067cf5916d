#pragma once

#include "translation_client.h"

#include <QString>
#include <memory>
#include <optional>

// The settings the translation layer reads (see platform/settings.h).
inline constexpr const char *kTranslateEngineSetting = "TRADUTTORE_TRANSLATE_ENGINE";
inline constexpr const char *kTranslateKeySetting = "TRADUTTORE_TRANSLATE_KEY";
inline constexpr const char *kTranslateUrlSetting = "TRADUTTORE_TRANSLATE_URL";
inline constexpr const char *kTranslateClientSetting = "TRADUTTORE_TRANSLATE_CLIENT";
inline constexpr const char *kLibreTranslateUrlSetting = "TRADUTTORE_LIBRETRANSLATE_URL";
inline constexpr const char *kLibreTranslateKeySetting = "TRADUTTORE_LIBRETRANSLATE_KEY";

// Declares them, so that the user's configuration file may hold them.
void declare_translation_settings();

enum class TranslationEngine {
    Google,         // Google's keyless endpoint, or Cloud Translation with a key
    LibreTranslate, // a LibreTranslate server named by TRADUTTORE_LIBRETRANSLATE_URL
};

// TRADUTTORE_TRANSLATE_ENGINE: "google" (also when unset) or "libretranslate",
// in any case; nullopt for anything else.
std::optional<TranslationEngine> parse_translation_engine(const QString &setting);

// The one place that chooses the translation engine: the client of the
// engine the settings choose, configured from them, a new one for each job.
// An engine setting that names no engine gives a client that fails every
// request saying so.
std::unique_ptr<TranslationClient> make_translation_client();
