#include "fake_http_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Filler is topped up in steps this size while less than kStreamBacklog waits
// in the socket, so an endless answer costs the server little memory.
constexpr qint64 kStreamStep = 64 * 1024;
constexpr qint64 kStreamBacklog = 256 * 1024;

const char *reason_phrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Keeps an endless or long answer flowing while the reader takes it.
void top_up(QTcpSocket *socket)
{
    qint64 left = socket->property("stream_left").toLongLong();
    while (left != 0 && socket->bytesToWrite() < kStreamBacklog) {
        const qint64 step = left < 0 ? kStreamStep : qMin(left, kStreamStep);
        socket->write(QByteArray(step, ' '));
        if (left > 0)
            left -= step;
    }
    socket->setProperty("stream_left", left);
    if (left == 0 && socket->property("close_after_stream").toBool())
        socket->disconnectFromHost();
}

} // namespace

namespace fake_google {

HttpResponse web_translation(const QStringList &segments)
{
    QJsonArray list;
    for (const QString &segment : segments)
        list.append(
            QJsonArray{segment, QStringLiteral("originale"), QJsonValue(), QJsonValue(), 10});
    const QJsonArray top{list, QJsonValue(), QStringLiteral("it")};
    return {200, QJsonDocument(top).toJson(QJsonDocument::Compact)};
}

HttpResponse block_page(int status)
{
    HttpResponse r;
    r.status = status;
    r.content_type = "text/html; charset=UTF-8";
    r.body = "<!DOCTYPE html><html><head><title>https://translate.googleapis.com/"
             "</title></head><body><div>Our systems have detected unusual traffic from your "
             "computer network. This page checks to see if it's really you sending the "
             "requests, and not a robot.</div></body></html>";
    return r;
}

HttpResponse api_error(int status, const QByteArray &message, const QByteArray &api_status,
                       const QByteArray &reason)
{
    QByteArray body =
        "{\"error\":{\"code\":" + QByteArray::number(status) + ",\"message\":\"" + message + "\"";
    if (!reason.isEmpty())
        body += ",\"errors\":[{\"message\":\"" + message +
                "\",\"domain\":\"usageLimits\",\"reason\":\"" + reason + "\"}]";
    if (!api_status.isEmpty())
        body += ",\"status\":\"" + api_status + "\"";
    body += "}}";
    return {status, body};
}

HttpResponse redirect(int status, const QUrl &location)
{
    HttpResponse r;
    r.status = status;
    r.content_type = "text/html; charset=UTF-8";
    r.body = "<html><body>Moved</body></html>";
    r.headers.append({"Location", location.toEncoded()});
    return r;
}

QString web_client_id(const HttpRequest &request)
{
    return QUrlQuery(QUrl::fromEncoded(request.target).query())
        .queryItemValue(QStringLiteral("client"));
}

HttpResponse web_answer_by_client(const HttpRequest &request, const QHash<QString, int> &blocks)
{
    const QString id = web_client_id(request);
    if (blocks.contains(id))
        return block_page(blocks.value(id));
    return web_translation({QStringLiteral("tradotto da "), id});
}

} // namespace fake_google

FakeHttpServer::FakeHttpServer(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::on_new_connection);
}

FakeHttpServer::~FakeHttpServer() = default;

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

int FakeHttpServer::open_connections() const
{
    int open = 0;
    for (const QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

void FakeHttpServer::on_new_connection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setProperty("connection", m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::on_ready_read(QTcpSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype header_end = buffer.indexOf("\r\n\r\n");
        if (header_end < 0)
            break;
        const QList<QByteArray> lines = buffer.left(header_end).split('\n');
        HttpRequest request;
        const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
        request.method = request_line.value(0);
        request.target = request_line.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        if (buffer.size() < header_end + 4 + length)
            break;
        request.body = buffer.mid(header_end + 4, length);
        buffer.remove(0, header_end + 4 + length);
        request.connection = socket->property("connection").toInt();
        m_requests.append(request);
        respond(socket, m_handler ? m_handler(request) : HttpResponse{404, {}});
    }
    socket->setProperty("buffer", buffer);
}

void FakeHttpServer::respond(QTcpSocket *socket, const HttpResponse &response)
{
    if (response.never_answer)
        return;
    if (response.delay_ms <= 0) {
        send(socket, response);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delay_ms, socket, [this, guarded, response] {
        if (guarded)
            send(guarded, response);
    });
}

void FakeHttpServer::send(QTcpSocket *socket, const HttpResponse &response)
{
    using Tail = HttpResponse::Tail;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reason_phrase(response.status) +
                      "\r\nContent-Type: " + response.content_type + "\r\n";
    const qint64 length = response.content_length == HttpResponse::kBodyLength
                              ? response.body.size()
                              : response.content_length;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += length >= 0 ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head + response.body);

    switch (response.tail) {
    case Tail::None:
        if (length < 0)
            socket->disconnectFromHost();
        break;
    case Tail::Stall:
        break;
    case Tail::Close:
        socket->disconnectFromHost();
        break;
    case Tail::Stream:
        socket->setProperty("stream_left", response.stream_bytes);
        socket->setProperty("close_after_stream", length < 0);
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { top_up(socket); });
        top_up(socket);
        break;
    case Tail::Drip: {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(response.drip_interval_ms);
        break;
    }
    }
}
