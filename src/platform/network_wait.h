#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

// What a blocking HTTP exchange gave. transport_error is null when an HTTP
// answer arrived (of any status); otherwise it says in Italian what went wrong.
struct NetworkOutcome {
    QString transport_error;
    int status = 0;
    QByteArray body;
    bool interrupted = false;
};

// POSTs and waits in a local event loop on the calling thread. Returns early,
// aborting the request, once the thread's interruption is requested.
NetworkOutcome post_and_wait(QNetworkAccessManager &manager, const QNetworkRequest &request,
                             const QByteArray &body);
