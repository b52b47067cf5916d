#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    int connection = 0; // which accepted connection carried it, from 1
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/json; charset=UTF-8";
    int delay_ms = 0;
    bool never_answer = false; // keep the connection open and say nothing
};

// An HTTP/1.1 server on 127.0.0.1 with a free port, served from the thread
// that owns it (the test's event loop). Keeps connections alive and counts them.
class FakeHttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit FakeHttpServer(Handler handler, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void set_handler(Handler handler) { m_handler = std::move(handler); }
    const QList<HttpRequest> &requests() const { return m_requests; }
    int connections() const { return m_connections; }

private:
    void on_new_connection();
    void on_ready_read(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const HttpResponse &response);

    Handler m_handler;
    QTcpServer *m_server = nullptr;
    QList<HttpRequest> m_requests;
    int m_connections = 0;
};
