/*
 * Sends text to the translation service and turns the answer into a translation or a failure. For
 * the Web protocol translate() tries the routes one after another, moving on only when one is
 * blocked; other protocols get a single attempt(). The route that worked is kept in a
 * WebClientMemory that clients can share, while refusals stay with the client. Both attempt
 * methods also record the source language the service detected.
 */
#include "google_translate_client.h"

#include "language_catalog.h"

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
    // With routes A, B, C and B remembered, the result is B, A, C. A remembered route that is not
    // in the list is not added, so the caller's list decides what may be tried.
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

// Without a memory passed in, the client joins the process-wide one, so a route that worked for
// one client is tried first by the next.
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

    // Asking a blocking route again makes its block last: each gets one refusal.
    for (const WebRoute &route : m_memory->order(web_routes(m_settings))) {
        // m_blocked outlives the call, so later translations by this client skip the route too.
        if (m_blocked.contains(route))
            continue;
        TranslationResult reply = route.api == WebApi::T ? attempt_by_get(text, from, to, route)
                                                         : attempt(text, from, to, route);
        if (!reply && reply.kind() == TranslationFailure::Blocked) {
            // Both are recorded together: when the loop runs out because the routes are all
            // blocked, m_last_block holds a refusal for the final return.
            m_blocked.append(route);
            m_last_block = reply.failure();
            continue;
        }
        if (reply)
            m_memory->remember(route);
        // The last resort failing otherwise must not hide what avoids the block.
        if (!reply && route.api == WebApi::T && m_last_block &&
            reply.kind() != TranslationFailure::Interrupted)
            return Failure(m_last_block->kind,
                           m_last_block->message +
                               QStringLiteral(" Nemmeno l'ultima via, %1, ha tradotto il testo: %2")
                                   .arg(route.endpoint.host(), reply.message()));
        return reply;
    }
    // Every route blocked: the last refusal says what avoids the block.
    return *m_last_block;
}

void GoogleTranslateClient::note_detected(const QString &from, const QString &language)
{
    // When the caller named the source language, or none was reported, the earlier m_detected
    // stays.
    if (from != QLatin1StringView(kDetectSourceLanguage) || language.isEmpty())
        return;
    // A code without a catalogue match is kept as the service spelled it.
    const QString code = catalogue_code_for(language);
    m_detected = code.isNull() ? language : code;
}

TranslationResult GoogleTranslateClient::attempt_by_get(const QString &text, const QString &from,
                                                        const QString &to, const WebRoute &route)
{
    QString translation;
    // The first piece to fail ends the whole attempt, and what was translated before it is
    // dropped.
    for (const QString &piece : web_get_pieces(m_settings, text, from, to, route)) {
        const TranslateRequest built = build_translate_request(m_settings, piece, from, to, route);
        const HttpResult answer = get_and_wait(m_session, {built.url, {}, {}}, m_limits);
        if (!answer)
            return answer.failure();
        if (answer->status != 200)
            return describe_http_failure(m_settings.protocol, answer->status, answer->body);
        QString language;
        const TranslationResult parsed = parse_web_t_answer(answer->body, piece, &language);
        if (!parsed)
            return parsed;
        // Each piece overwrites the detection before it, so the last non-empty one stands.
        note_detected(from, language);
        // The route trims what it gives back; the blanks at a cut are the text's own.
        const QString trimmed = parsed->trimmed();
        qsizetype lead = 0;
        while (lead < piece.size() && piece.at(lead).isSpace())
            ++lead;
        // For a piece of two spaces, "Ciao" and two spaces, lead is 2 and trail is 6, and both
        // ends are put back around the translation. In an all-blank piece lead is already the full
        // size, so trail stays there and the blanks come out once, not twice.
        qsizetype trail = piece.size();
        while (trail > lead && piece.at(trail - 1).isSpace())
            --trail;
        translation += piece.left(lead) + trimmed + piece.mid(trail);
    }
    return translation;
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
    if (!answer)
        return answer.failure();
    if (answer->status != 200)
        return describe_http_failure(m_settings.protocol, answer->status, answer->body);
    QString language;
    TranslationResult parsed =
        parse_translate_answer(m_settings.protocol, answer->body, text, &language);
    // Recorded only once the parse has succeeded, so an unusable answer leaves m_detected alone.
    if (parsed)
        note_detected(from, language);
    return parsed;
}
