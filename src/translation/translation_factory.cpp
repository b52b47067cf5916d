#include "translation_factory.h"

#include "google_translate_client.h"
#include "libretranslate_client.h"
#include "platform/settings.h"

namespace {

// Stands in for an engine that cannot be made, so the job reports why.
class RefusingClient final : public TranslationClient {
public:
    explicit RefusingClient(QString reason)
        : m_reason(std::move(reason))
    {
    }
    TranslationResult translate(const QString &, const QString &, const QString &) override
    {
        return Failure(TranslationFailure::Setting, m_reason);
    }

private:
    QString m_reason;
};

} // namespace

std::optional<TranslationEngine> parse_translation_engine(const QString &setting)
{
    const QString name = setting.trimmed().toLower();
    // The name is already trimmed and lower-cased, so " Google " matches, and a blank value has
    // become empty and means Google as well.
    if (name.isEmpty() || name == u"google")
        return TranslationEngine::Google;
    if (name == u"libretranslate")
        return TranslationEngine::LibreTranslate;
    return std::nullopt;
}

std::unique_ptr<TranslationClient> make_translation_client()
{
    // Comes before the reads below, so the names are already declared when the settings are looked
    // up.
    declare_translation_settings();
    const std::optional<TranslationEngine> engine =
        parse_translation_engine(QString::fromUtf8(service_setting(kTranslateEngineSetting)));
    if (!engine)
        return std::make_unique<RefusingClient>(
            QStringLiteral("il valore di TRADUTTORE_TRANSLATE_ENGINE non è un motore di "
                           "traduzione: i valori possibili sono google e libretranslate."));
    switch (*engine) {
    case TranslationEngine::LibreTranslate:
        return std::make_unique<LibreTranslateClient>(LibreTranslateSettings::from_environment(),
                                                      translation_limits());
    case TranslationEngine::Google:
        break;
    }
    return std::make_unique<GoogleTranslateClient>(TranslateSettings::from_environment());
}
