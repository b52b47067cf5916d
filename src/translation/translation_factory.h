#pragma once

#include "translation_client.h"
#include "translation_settings.h"

#include <QString>
#include <memory>
#include <optional>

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
