/*
 * Turns an HTTP error answer from a Google API into a kind of key problem, then into Italian
 * advice for the user. read_google_api_error() takes the status code and the JSON body and gathers
 * a reason, a message and candidate links before settling on one problem. google_key_advice()
 * takes that result with the same status code and builds the text, so the reading has to come
 * first. Addresses taken from the body reach the advice only through console_link(), which drops
 * those outside google.com. Nothing is kept between calls but a compiled pattern.
 */
#include "google_api_error.h"

#include "service_words.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Only a web page of the service's own console is offered as a link.
QString console_link(const QString &candidate)
{
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https")
        return {};
    const QString host = url.host().toLower();
    // The leading dot matters: "console.cloud.google.com" passes, while "notgoogle.com" would pass
    // too if only "google.com" were compared at the end.
    if (host != u"google.com" && !host.endsWith(u".google.com"))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

// The first https address in a text, such as "Enable it by visiting URL then retry."
QString link_in(const QString &text)
{
    static const QRegularExpression address(QStringLiteral("https://[^\\s\"'<>]+"));
    for (auto it = address.globalMatch(text); it.hasNext();) {
        QString found = it.next().captured(0);
        // The pattern runs up to a space, quote or angle bracket, so it takes in the sentence's
        // punctuation: an address followed by ")." loses the full stop, then the bracket.
        while (found.endsWith(u'.') || found.endsWith(u',') || found.endsWith(u')'))
            found.chop(1);
        // An address that console_link() refuses does not end the search; the next one in the text
        // is tried.
        if (const QString link = console_link(found); !link.isEmpty())
            return link;
    }
    return {};
}

bool mentions(const QString &text, const char *word)
{
    return text.contains(QLatin1StringView(word), Qt::CaseInsensitive);
}

} // namespace

GoogleApiError read_google_api_error(int http_status, const QByteArray &body)
{
    GoogleApiError read;
    // A body that is not JSON, or has no "error" object, yields empty objects at each step rather
    // than a failure: the fields stay empty and only the HTTP status can still name a problem.
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(u"error").toObject();
    read.message = error.value(u"message").toString();
    read.status = error.value(u"status").toString();

    QString reason;
    QString link;
    for (const QJsonValue &value : error.value(u"details").toArray()) {
        const QJsonObject detail = value.toObject();
        const QString type = detail.value(u"@type").toString();
        if (type.endsWith(u"google.rpc.ErrorInfo")) {
            // The first reason that is not empty wins. The link works alike, and a refused address
            // leaves it empty for a later detail to fill.
            if (reason.isEmpty())
                reason = detail.value(u"reason").toString();
            const QJsonObject metadata = detail.value(u"metadata").toObject();
            if (link.isEmpty())
                link = console_link(metadata.value(u"activationUrl").toString());
        } else if (type.endsWith(u"google.rpc.Help")) {
            for (const QJsonValue &help : detail.value(u"links").toArray()) {
                if (link.isEmpty())
                    link = console_link(help.toObject().value(u"url").toString());
            }
        }
    }
    // Older answers name the reason only in "errors", in lower camel case.
    QString legacy_reasons;
    // The space keeps neighbouring reasons apart, so that no match can span two of them.
    for (const QJsonValue &value : error.value(u"errors").toArray())
        legacy_reasons += value.toObject().value(u"reason").toString() + u' ';
    if (link.isEmpty())
        link = link_in(read.message);

    using P = GoogleKeyProblem;
    // The order decides. Exact reasons come before the status and the wording, so a 429 with
    // BILLING_DISABLED is Billing, not Quota; a 403 whose message speaks of both billing and
    // quota, with no known reason or status, is Billing as well. The legacy reason
    // "rateLimitExceeded" matches "limitexceeded" because mentions() ignores case.
    if (reason == u"API_KEY_INVALID")
        read.problem = P::InvalidKey;
    else if (reason == u"SERVICE_DISABLED")
        read.problem = P::ServiceDisabled;
    else if (reason == u"BILLING_DISABLED")
        read.problem = P::Billing;
    else if (reason == u"API_KEY_SERVICE_BLOCKED")
        read.problem = P::ServiceBlocked;
    else if (reason == u"API_KEY_HTTP_REFERRER_BLOCKED")
        read.problem = P::ReferrerBlocked;
    else if (reason == u"RATE_LIMIT_EXCEEDED" || read.status == u"RESOURCE_EXHAUSTED" ||
             http_status == 429)
        read.problem = P::Quota;
    else if (http_status == 403 && mentions(read.message, "billing"))
        read.problem = P::Billing;
    else if (http_status == 403 &&
             (mentions(read.message, "quota") || mentions(read.message, "limit exceeded") ||
              mentions(legacy_reasons, "limitexceeded")))
        read.problem = P::Quota;
    else if (read.message.startsWith(u"API key not valid"))
        read.problem = P::InvalidKey;
    else if (mentions(read.message, "has not been used in project"))
        read.problem = P::ServiceDisabled;
    else if (http_status == 403 && read.message.startsWith(u"Requests from referer"))
        read.problem = P::ReferrerBlocked;
    else if (http_status == 403 && read.message.startsWith(u"Requests to this API"))
        read.problem = P::ServiceBlocked;
    // Only the fixes of these two go through a console page.
    if (read.problem == P::ServiceDisabled || read.problem == P::Billing)
        read.link = link;
    return read;
}

QString google_key_advice(const GoogleApiError &error, int http_status, const QString &key_setting,
                          const QString &api_name)
{
    const QString key = QStringLiteral("la chiave impostata in ") + key_setting;
    const QString project = QStringLiteral("progetto della chiave impostata in ") + key_setting;
    // Used by the ServiceDisabled and Billing cases alone, the two for which the reader fills in a
    // link.
    const QString where = error.link.isEmpty() ? QStringLiteral("nella console di Google Cloud")
                                               : QStringLiteral("su ") + error.link;
    QString advice;
    switch (error.problem) {
    case GoogleKeyProblem::None:
        // Leaves before the service's message is appended, so the result stays null even when
        // there is a message.
        return {};
    case GoogleKeyProblem::InvalidKey:
        advice = key + QStringLiteral(" non è valida: copiala di nuovo dalla console di Google "
                                      "Cloud (API e servizi, Credenziali).");
        break;
    case GoogleKeyProblem::ServiceDisabled:
        advice = api_name + QStringLiteral(" non è attivata nel ") + project +
                 QStringLiteral(": attivala ") + where +
                 QStringLiteral(" (l'attivazione richiede qualche minuto).");
        break;
    case GoogleKeyProblem::Billing:
        advice = QStringLiteral("il ") + project +
                 QStringLiteral(" non ha la fatturazione attiva: attivala ") + where +
                 QStringLiteral(".");
        break;
    case GoogleKeyProblem::ServiceBlocked:
        advice = key +
                 QStringLiteral(" è limitata ad altre API: nella console di Google Cloud "
                                "(Credenziali) aggiungi ") +
                 api_name + QStringLiteral(" alle API consentite per la chiave.");
        break;
    case GoogleKeyProblem::ReferrerBlocked:
        advice = key + QStringLiteral(" è limitata ai siti web (referrer HTTP), ma un programma "
                                      "desktop non invia alcun referrer: nella console di Google "
                                      "Cloud limitala per API o per indirizzo IP.");
        break;
    case GoogleKeyProblem::Quota:
        // The status is shown because a used-up quota can come as 403 as well as 429.
        advice = key + QStringLiteral(" ha superato la sua quota (HTTP ") +
                 QString::number(http_status) +
                 QStringLiteral("). Riprova più tardi oppure aumenta la quota del progetto "
                                "nella console di Google Cloud.");
        break;
    }
    if (!error.message.isEmpty())
        advice += QStringLiteral(" Risposta del servizio: ") + quoted_service_words(error.message);
    return advice;
}
