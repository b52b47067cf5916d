/*
 * Sends one text to the translation service and returns the translation or a typed failure.
 * translate() checks the settings, then makes a single attempt or, for the Web protocol, goes
 * through the routes until one isn't blocked; attempt() builds, sends and reads one request. The
 * route that last worked is kept in a WebClientMemory, by default one for the whole process, so
 * clients sharing it start with that route. A mutex guards it.
 */
#include "google_translate_client.h"

#include <QMutexLocker>
#include <optional>

std::shared_ptr<WebClientMemory> WebClientMemory::process()
{
    static const std::shared_ptr<WebClientMemory> memory = std::make_shared<WebClientMemory>();
    return memory;
}

QList<WebRoute> WebClientMemory::order(const QList<WebRoute> &routes) const
{
    QMutexLocker lock(&m_mutex);
    QList<WebRoute> ordered = routes;
    // Only a route already in the list is moved: with B remembered, A, B, C becomes B, A, C. If
    // the remembered route isn't among them, the order stays as given.
    if (ordered.removeOne(m_working))
        ordered.prepend(m_working);
    return ordered;
}

void WebClientMemory::remember(const WebRoute &route)
{
    QMutexLocker lock(&m_mutex);
    m_working = route;
}

HttpLimits translation_limits()
{
    HttpLimits limits;
    limits.deadline_ms = 60000;
    return limits;
}

GoogleTranslateClient::GoogleTranslateClient(TranslateSettings settings, HttpLimits limits,
                                             std::shared_ptr<WebClientMemory> memory)
    : m_settings(std::move(settings))
    , m_limits(limits)
    , m_memory(memory ? std::move(memory) : WebClientMemory::process())
{
}

GoogleTranslateClient::~GoogleTranslateClient() = default;

TranslationResult GoogleTranslateClient::translate(const QString &text, const QString &from,
                                                   const QString &to)
{
    // A malformed key never reaches a header.
    if (auto problem = m_settings.problem())
        return *problem;
    if (m_settings.protocol != TranslateProtocol::Web)
        return attempt(text, from, to, {});

    // Stays empty if there are no routes, so web_routes() must give at least one for the
    // dereference after the loop.
    std::optional<TranslationResult> last;
    for (const WebRoute &route : m_memory->order(web_routes(m_settings))) {
        last = attempt(text, from, to, route);
        // Only a block leads on to the next route. Any other failure is returned at once and
        // leaves the remembered route as it was.
        if (!*last && last->kind() == TranslationFailure::Blocked)
            continue;
        if (*last)
            m_memory->remember(route);
        break;
    }
    // Every route blocked: the last refusal says what avoids the block.
    return std::move(*last);
}

TranslationResult GoogleTranslateClient::attempt(const QString &text, const QString &from,
                                                 const QString &to, const WebRoute &route)
{
    const TranslateRequest built = build_translate_request(m_settings, text, from, to, route);
    OutgoingRequest request{built.url, {}, {}};
    if (built.post)
        request.headers.append(
            {QByteArrayLiteral("Content-Type"),
             QByteArrayLiteral("application/x-www-form-urlencoded;charset=UTF-8")});
    if (!m_settings.key.isEmpty())
        request.headers.append({QByteArrayLiteral("X-Goog-Api-Key"), m_settings.key});

    const HttpResult answer = built.post ? post_and_wait(m_session, request, built.body, m_limits)
                                         : get_and_wait(m_session, request, m_limits);
    // Failures are sorted out in three stages: no HTTP answer at all, an answer with a status
    // other than 200, and last a body that the parser has to make sense of.
    if (!answer)
        return Failure(translation_failure_of(answer.kind()), answer.error());
    if (answer->status != 200)
        return describe_http_failure(m_settings.protocol, answer->status, answer->body);
    return parse_translate_answer(m_settings.protocol, answer->body, text);
}
