#include "network_wait.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// How often a blocked request looks whether its thread was asked to stop.
constexpr int kInterruptPollMs = 50;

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
        return QStringLiteral("errore di rete (codice %1).").arg(int(error));
    }
}

} // namespace

NetworkOutcome post_and_wait(QNetworkAccessManager &manager, const QNetworkRequest &request,
                             const QByteArray &body)
{
    NetworkOutcome outcome;
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kInterruptPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            outcome.interrupted = true;
            reply->abort();
        }
    });
    poll.start();
    if (!reply->isFinished())
        loop.exec();
    poll.stop();

    if (outcome.interrupted) {
        outcome.transport_error = QStringLiteral("richiesta interrotta.");
        return outcome;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        return outcome;
    }
    outcome.transport_error = describe_network_error(reply->error());
    return outcome;
}
