#include "google_translate_client.h"

#include "platform/network_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

GoogleTranslateClient::GoogleTranslateClient(TranslateSettings settings, int timeout_ms)
    : m_settings(std::move(settings))
    , m_timeout_ms(timeout_ms)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
}

GoogleTranslateClient::~GoogleTranslateClient() = default;

TranslationReply GoogleTranslateClient::translate(const QString &text, const QString &from,
                                                  const QString &to)
{
    const TranslateRequest built = build_translate_request(m_settings, text, from, to);
    QNetworkRequest request(built.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded;charset=UTF-8"));
    if (!m_settings.key.isEmpty())
        request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_settings.key);
    request.setTransferTimeout(m_timeout_ms);

    const NetworkOutcome outcome = post_and_wait(*m_manager, request, built.body);
    if (!outcome.transport_error.isNull())
        return TranslationReply::failure(outcome.transport_error);
    if (outcome.status != 200)
        return TranslationReply::failure(describe_http_failure(outcome.status, outcome.body));
    ParsedTranslation parsed = parse_translate_answer(m_settings.protocol, outcome.body);
    if (!parsed.ok)
        return TranslationReply::failure(parsed.error);
    return TranslationReply::success(parsed.text);
}
