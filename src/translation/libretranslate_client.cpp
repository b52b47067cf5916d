#include "libretranslate_client.h"

#include "language_catalog.h"

#include <QMutexLocker>

namespace {

QString display_name(const QString &catalogue_code)
{
    const QString name = language_name_for_code(catalogue_code);
    return name.isEmpty() ? catalogue_code : name;
}

} // namespace

std::shared_ptr<LibreLanguageMemory> LibreLanguageMemory::process()
{
    static const std::shared_ptr<LibreLanguageMemory> memory =
        std::make_shared<LibreLanguageMemory>();
    return memory;
}

std::optional<LibreLanguages> LibreLanguageMemory::languages(const QUrl &server) const
{
    QMutexLocker lock(&m_mutex);
    if (server != m_server)
        return std::nullopt;
    return m_languages;
}

void LibreLanguageMemory::remember(const QUrl &server, LibreLanguages languages)
{
    QMutexLocker lock(&m_mutex);
    m_server = server;
    m_languages = std::move(languages);
}

LibreTranslateClient::LibreTranslateClient(LibreTranslateSettings settings, HttpLimits limits,
                                           std::shared_ptr<LibreLanguageMemory> memory)
    : m_settings(std::move(settings))
    , m_limits(limits)
    , m_memory(memory ? std::move(memory) : LibreLanguageMemory::process())
{
}

LibreTranslateClient::~LibreTranslateClient() = default;

Result<LibreLanguages, TranslationKind> LibreTranslateClient::languages()
{
    if (std::optional<LibreLanguages> known = m_memory->languages(m_settings.url))
        return *known;
    const OutgoingRequest request{
        libretranslate_endpoint(m_settings.url, QStringLiteral("languages")), {}, {}};
    const HttpResult answer = get_and_wait(m_session, request, m_limits);
    if (!answer)
        return answer.failure();
    if (answer->status != 200)
        return describe_libretranslate_failure(answer->status, answer->body,
                                               !m_settings.key.isEmpty());
    Result<LibreLanguages, TranslationKind> parsed = parse_libretranslate_languages(answer->body);
    if (parsed)
        m_memory->remember(m_settings.url, *parsed);
    return parsed;
}

TranslationResult LibreTranslateClient::translate(const QString &text, const QString &from,
                                                  const QString &to)
{
    if (auto problem = m_settings.problem())
        return *problem;
    const Result<LibreLanguages, TranslationKind> served = languages();
    if (!served)
        return served.failure();
    const bool detect = from == QLatin1StringView(kDetectSourceLanguage);
    const QString source = detect ? from : served_code(*served, from);
    if (source.isNull())
        return Failure(TranslationFailure::Language,
                       QStringLiteral("il server LibreTranslate non offre la lingua \"") +
                           display_name(from) + QStringLiteral("\"."));
    const QString target = served_code(*served, to);
    if (target.isNull())
        return Failure(TranslationFailure::Language,
                       QStringLiteral("il server LibreTranslate non offre la lingua \"") +
                           display_name(to) + QStringLiteral("\"."));
    const QStringList targets = served->targets.value(source);
    if (!detect && source != target && !targets.isEmpty() && !targets.contains(target))
        return Failure(TranslationFailure::Language,
                       QStringLiteral("il server LibreTranslate non traduce da ") +
                           display_name(from) + QStringLiteral(" a ") + display_name(to) + u'.');

    const OutgoingRequest request{
        libretranslate_endpoint(m_settings.url, QStringLiteral("translate")),
        {{QByteArrayLiteral("Content-Type"),
          QByteArrayLiteral("application/x-www-form-urlencoded;charset=UTF-8")}},
        {}};
    const HttpResult answer =
        post_and_wait(m_session, request,
                      build_libretranslate_body(text, source, target, m_settings.key), m_limits);
    if (!answer)
        return answer.failure();
    if (answer->status != 200)
        return describe_libretranslate_failure(answer->status, answer->body,
                                               !m_settings.key.isEmpty());
    QString language;
    TranslationResult parsed = parse_libretranslate_answer(answer->body, text, &language);
    if (parsed && detect && !language.isEmpty()) {
        const QString code = catalogue_code_for(language);
        m_detected = code.isNull() ? language : code;
    }
    return parsed;
}
