/*
 * Sends a GET or POST and waits until there is a whole HTTP answer or a failure with Italian text.
 * Both entry points meet in send_and_wait(), which runs exchange() once per hop, follows
 * same-origin redirects itself and lets one deadline span all hops. Within a hop the reply's
 * signals gather the body under the size limit while InterruptibleWait runs; the first failure
 * recorded wins and leaves no status or body. An HTTP error status such as 404 is not a failure:
 * it comes back with its body.
 */
#include "network_wait.h"

#include "interruptible_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace {

// Same-origin redirects followed at most; a real service needs none or one.
constexpr int kMaxRedirects = 3;

// Italian text for a failure below HTTP. QNetworkReply::errorString() is not
// used: it is English and quotes the URL.
QString describe_network_error(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("server non trovato: controlla la connessione a Internet.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connessione rifiutata dal server.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("il server ha chiuso la connessione prima di rispondere.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("il server non ha risposto in tempo.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("connessione sicura (TLS) non riuscita.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("il servizio ha rimandato la richiesta troppe volte o verso un "
                              "indirizzo non sicuro.");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("rete non disponibile: controlla la connessione a Internet.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("il proxy di sistema non ha inoltrato la richiesta.");
    default:
        return QStringLiteral("errore di rete (codice ") + QString::number(int(error)) +
               QStringLiteral(").");
    }
}

// Errors that mean no whole HTTP answer arrived, as opposed to the ones Qt
// derives from an answer's status (4xx, 5xx), which carry a usable body.
bool is_transport_error(QNetworkReply::NetworkError error)
{
    // Qt numbers its errors by layer: connection and proxy errors lie below ContentAccessDenied
    // (201), where those about the content begin. So a 404 (error 203) is no transport error, but
    // a proxy's 407 (error 105) is.
    return error != QNetworkReply::NoError && int(error) < QNetworkReply::ContentAccessDenied;
}

// Uses the largest unit that divides the size exactly: 2097152 gives "2 MiB", 1536 gives "1536
// byte".
QString size_text(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" byte");
}

// 1500 gives "1,5 secondi", with the Italian comma, and 30000 gives "30 secondi"; anything finer
// than a tenth is rounded.
QString seconds_text(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) +
               QString::fromLatin1(ms == 1000 ? " secondo" : " secondi");
    return QString::number(ms / 1000.0, 'f', 1).replace(u'.', u',') + QStringLiteral(" secondi");
}

// A port left out counts as the scheme's own: an https URL without a port matches the same host
// with 443, but not its http twin.
bool same_origin(const QUrl &a, const QUrl &b)
{
    const auto default_port = [](const QUrl &u) {
        return u.scheme() == u"https" ? 443 : u.scheme() == u"http" ? 80 : -1;
    };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(default_port(a)) == b.port(default_port(b));
}

} // namespace

namespace {

// Other 3xx statuses, such as 304, go back to the caller as ordinary answers.
bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// location stays empty unless the status is a redirect that names a target; send_and_wait() makes
// another hop only when it is set.
struct Answer {
    NetworkOutcome outcome;
    QUrl location; // of a redirect, as sent
};

// One request and its answer, within the limits and the deadline of the
// whole exchange. body is null for a GET.
Answer exchange(QNetworkAccessManager &manager, const QNetworkRequest &request,
                const QByteArray *body, const HttpLimits &limits, QDeadlineTimer deadline)
{
    Answer answer;
    NetworkOutcome &outcome = answer.outcome;
    // The first failure stays: a later one, such as an interruption after the body was found too
    // large, does not replace its reason.
    const auto fail = [&outcome](NetworkFailure failure, QString reason) {
        if (outcome.failure == NetworkFailure::None) {
            outcome.failure = failure;
            outcome.transport_error = std::move(reason);
        }
    };

    std::unique_ptr<QNetworkReply> reply(body ? manager.post(request, *body)
                                              : manager.get(request));
    // Qt stops reading the socket while this much waits unread, so a fast
    // endless answer cannot pile up in memory between two checks of the cap.
    reply->setReadBufferSize(64 * 1024);

    InterruptibleWait wait;
    QObject *const loop = wait.context();
    QObject::connect(reply.get(), &QNetworkReply::finished, loop, [&wait] { wait.quit(); });
    const auto abort_with = [&](NetworkFailure failure, QString reason) {
        fail(failure, std::move(reason));
        reply->abort();
    };
    const QString too_large = QStringLiteral("la risposta del servizio supera ") +
                              size_text(limits.max_body_bytes) +
                              QStringLiteral(": nessuna risposta vera è così grande.");
    // A length declared over the limit ends the exchange before the body is gathered; without one,
    // the count in readyRead decides.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, loop, [&] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limits.max_body_bytes)
            abort_with(NetworkFailure::TooLarge, too_large);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, loop, [&] {
        if (outcome.failure != NetworkFailure::None)
            return;
        // Checked before readAll(), so that the gathered body stays within the limit: with a limit
        // of 1000 and 900 gathered, 100 waiting bytes are taken, 101 end the exchange.
        if (outcome.body.size() + reply->bytesAvailable() > limits.max_body_bytes) {
            abort_with(NetworkFailure::TooLarge, too_large);
            return;
        }
        outcome.body += reply->readAll();
    });

    // Had the reply finished before its signal was connected, nothing else would end the wait
    // before the deadline.
    if (reply->isFinished())
        wait.quit();
    switch (wait.run(deadline)) {
    case InterruptibleWait::End::Interrupted:
        abort_with(NetworkFailure::Interrupted, QStringLiteral("richiesta interrotta."));
        break;
    case InterruptibleWait::End::TimedOut:
        abort_with(NetworkFailure::Deadline,
                   QStringLiteral("il servizio non ha completato la risposta entro ") +
                       seconds_text(limits.deadline_ms) + QStringLiteral("."));
        break;
    case InterruptibleWait::End::Quit:
        break;
    }

    if (outcome.failure == NetworkFailure::None) {
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (is_transport_error(error)) {
            // Headers came but the body did not: the answer is not whole.
            if (status.isValid() && error == QNetworkReply::RemoteHostClosedError)
                fail(NetworkFailure::CutOff,
                     QStringLiteral("la risposta del servizio si è interrotta prima della fine "
                                    "(connessione chiusa)."));
            else if (error == QNetworkReply::OperationCanceledError ||
                     error == QNetworkReply::TimeoutError)
                fail(NetworkFailure::Timeout, describe_network_error(error));
            else
                fail(NetworkFailure::Network, describe_network_error(error));
        } else if (!status.isValid()) {
            // No transport error and yet no status: no HTTP answer came, as with a URL scheme Qt
            // does not support.
            fail(NetworkFailure::Network, describe_network_error(error));
        } else {
            outcome.status = status.toInt();
            // Bytes that no readyRead took may still wait in the finished reply; they count toward
            // the limit like the rest.
            if (outcome.body.size() + reply->bytesAvailable() > limits.max_body_bytes)
                fail(NetworkFailure::TooLarge, too_large);
            else
                outcome.body += reply->readAll();
            if (is_redirect(outcome.status))
                answer.location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        }
    }
    if (outcome.failure != NetworkFailure::None) {
        outcome.status = 0;
        outcome.body.clear();
    }
    return answer;
}

NetworkOutcome failed(NetworkFailure failure, QString reason)
{
    NetworkOutcome outcome;
    outcome.failure = failure;
    outcome.transport_error = std::move(reason);
    return outcome;
}

} // namespace

namespace {

// body is null for a GET.
NetworkOutcome send_and_wait(QNetworkAccessManager &manager, QNetworkRequest request,
                             const QByteArray *body, const HttpLimits &limits)
{
    // The transfer timeout runs while no bytes flow; when it expires Qt aborts the reply, which
    // exchange() reports as Timeout. One the caller has set is kept.
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(limits.inactivity_ms);
    // Redirects are followed here rather than by Qt, which (6.4) now and then
    // sends a POST twice and fails when it follows a 307 or 308 with a body.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Each redirect target is held against the URL first asked, so the request's headers and body
    // do not follow it to another origin.
    const QUrl origin = request.url();
    // Started once, outside the loop: of 30000 ms, a first hop that took 10000 leaves 20000 for
    // the rest.
    const QDeadlineTimer deadline(limits.deadline_ms);
    bool post = body != nullptr;
    for (int redirects = 0;; ++redirects) {
        Answer answer = exchange(manager, request, post ? body : nullptr, limits, deadline);
        // A redirect status without a Location leaves here too, as an ordinary answer.
        if (answer.outcome.failure != NetworkFailure::None || answer.location.isEmpty())
            return answer.outcome;
        const QUrl target = request.url().resolved(answer.location);
        if (!same_origin(origin, target))
            return failed(NetworkFailure::Redirect,
                          QStringLiteral("il servizio ha rimandato la richiesta a un altro "
                                         "server (") +
                              target.host() +
                              QStringLiteral("); la richiesta non è stata seguita."));
        // Redirects 0, 1 and 2 are followed, so at most four requests go out, and a redirect in
        // the fourth answer fails.
        if (redirects == kMaxRedirects)
            return failed(NetworkFailure::Redirect,
                          describe_network_error(QNetworkReply::TooManyRedirectsError));
        // As browsers do: 307 and 308 repeat the POST, the others ask for a GET.
        const int status = answer.outcome.status;
        // Once turned into a GET the request stays one, even if a later hop answers 307.
        if (status != 307 && status != 308)
            post = false;
        request.setUrl(target);
    }
}

} // namespace

// Here as in get_and_wait(), the manager must belong to the calling thread, as Qt requires.
NetworkOutcome post_and_wait(QNetworkAccessManager &manager, QNetworkRequest request,
                             const QByteArray &body, const HttpLimits &limits)
{
    return send_and_wait(manager, std::move(request), &body, limits);
}

NetworkOutcome get_and_wait(QNetworkAccessManager &manager, QNetworkRequest request,
                            const HttpLimits &limits)
{
    return send_and_wait(manager, std::move(request), nullptr, limits);
}
