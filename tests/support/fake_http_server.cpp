#include "fake_http_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    // An unlisted code still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
    default:
        return "Status";
    }
}

// Frames data as one HTTP chunk, with the size in hexadecimal: 65536 bytes are announced as
// "10000". Empty data would give "0" and a blank line, which is the mark that ends a chunked body,
// so send() doesn't call this for an empty body.
QByteArray chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Keeps an endless or long answer flowing while the reader takes it; a
// chunked one in chunks of "chunk_bytes", ended by the last chunk.
void top_up(QTcpSocket *socket)
{
    // The remaining count lives on the socket because this runs again on each bytesWritten signal.
    // A negative count means endless and is never reduced; zero means that all the filler has been
    // queued.
    qint64 left = socket->property("stream_left").toLongLong();
    const qint64 chunk_bytes = socket->property("chunk_bytes").toLongLong();
    // The backlog is checked before each write, not after, so it can be overshot by one step. With
    // chunks of 1 MiB a single chunk passes the 256 KiB mark and the loop waits until the socket
    // has drained below it.
    while (left != 0 && socket->bytesToWrite() < kStreamBacklog) {
        const qint64 size = chunk_bytes > 0 ? chunk_bytes : kStreamStep;
        // The last step shrinks to what is left: 100000 raw bytes go out as 65536 and then 34464.
        const qint64 step = left < 0 ? size : qMin(left, size);
        const QByteArray filler(step, ' ');
        socket->write(chunk_bytes > 0 ? chunk(filler) : filler);
        if (left > 0)
            left -= step;
    }
    socket->setProperty("stream_left", left);
    if (left == 0 && chunk_bytes > 0)
        socket->write("0\r\n\r\n");
    // disconnectFromHost() lets queued bytes go out before it closes, so the end of the filler
    // isn't lost.
    if (left == 0 && socket->property("close_after_stream").toBool())
        socket->disconnectFromHost();
}

} // namespace

namespace fake_google {

// Builds the nested array of the keyless endpoint. For the segments "a" and "b" the body is
// [[["a","originale",null,null,10],["b","originale",null,null,10]],null,"it"]; with no segments
// the inner list is empty. The content type stays the JSON default of HttpResponse.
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
    // The HTML content type replaces the JSON default, so a client can tell this page from a
    // translation by header as well as by body.
    r.status = status;
    r.content_type = "text/html; charset=UTF-8";
    r.body = "<!DOCTYPE html><html><head><title>https://translate.googleapis.com/"
             "</title></head><body><div>Our systems have detected unusual traffic from your "
             "computer network. This page checks to see if it's really you sending the "
             "requests, and not a robot.</div></body></html>";
    return r;
}

// The JSON is joined by hand and nothing is escaped: message, api_status and reason must not hold
// quotes, backslashes or control characters. An empty reason leaves out the "errors" list, and an
// empty api_status leaves out "status", rather than sending them empty.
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

// Writes the compressed stream directly, bit by bit, so the inflated data is never held in memory.
// The header is given with its length because it contains zero bytes that would otherwise end the
// string. Each 13-bit match stands for 258 bytes, or 2064 bits, which gives the ratio of about
// 160.
QByteArray gzip_zeros(qint64 inflated)
{
    // Deflate with the fixed codes: one literal zero, then matches of 258
    // bytes at distance 1 (13 bits each), the rest as literals.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    quint32 bits = 0;
    int count = 0;
    // Fewer than 8 bits remain waiting after each call, so the longest code used here, 8 bits,
    // always fits in the 32-bit accumulator.
    const auto put = [&](quint32 value, int length) { // least significant bit first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // Deflate fills bytes from the low bit but stores Huffman codes from their high bit, so the
    // code is mirrored before put(). For example 0x30, 00110000 in binary, becomes 00001100.
    const auto code = [&](quint32 value, int length) { // a Huffman code, most significant first
        quint32 reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((value >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed codes
    qint64 left = inflated;
    // A match at distance 1 copies the byte before it, so one literal has to come first. For 1000
    // bytes this gives 1 literal, 3 matches (774 bytes) and 225 closing literals.
    if (left > 0) {
        code(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258
        code(0, 5);    // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    // Pads the last partial byte with zero bits, since the trailer has to start on a byte
    // boundary.
    if (count > 0)
        out += char(bits & 0xFF);

    // The usual lookup table for the CRC-32 that gzip demands, one entry for each byte value.
    quint32 table[256];
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    quint32 crc = 0xFFFFFFFFu;
    // The general step indexes with crc XOR the data byte; the data is all zeros, so that XOR
    // drops out. The loop still runs once per inflated byte, so time grows with the inflated size
    // although the output stays small.
    for (qint64 i = 0; i < inflated; ++i)
        crc = table[crc & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    // The trailer is the CRC and then the inflated size modulo 2^32, both with the low byte first.
    // A reader that verifies the stream rejects it if either is wrong.
    for (const quint32 word : {crc, quint32(inflated & 0xFFFFFFFF)})
        for (int shift = 0; shift < 32; shift += 8)
            out += char((word >> shift) & 0xFF);
    return out;
}

namespace {

// Takes metadata by value and adds the two common entries to the caller's own. A caller's
// "service" or "consumer" would be overwritten.
QJsonObject error_info(const QString &reason, const QString &api, QJsonObject metadata = {})
{
    metadata.insert(QStringLiteral("service"), api);
    metadata.insert(QStringLiteral("consumer"), QStringLiteral("projects/123456789"));
    return {{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
            {"reason", reason},
            {"domain", "googleapis.com"},
            {"metadata", metadata}};
}

// The code is used both as the HTTP status and inside the body, so the two agree. Empty status,
// details or errors leave their key out altogether, which is how key_answer() makes the variants
// that carry only a message.
HttpResponse google_error(int code, const QString &message, const QString &status,
                          const QJsonArray &details, const QJsonArray &errors = {})
{
    QJsonObject error{{"code", code}, {"message", message}};
    if (!errors.isEmpty())
        error.insert(QStringLiteral("errors"), errors);
    if (!status.isEmpty())
        error.insert(QStringLiteral("status"), status);
    if (!details.isEmpty())
        error.insert(QStringLiteral("details"), details);
    return {code, QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Indented)};
}

} // namespace

// The project number must stay the same as in error_info() and in the message texts of
// key_answer(), so that one answer names one project throughout.
QString activation_link(const QString &api)
{
    return QStringLiteral(
               "https://console.developers.google.com/apis/api/%1/overview?project=123456789")
        .arg(api);
}

HttpResponse key_answer(KeyAnswer which, const QString &api, const QString &title,
                        const QString &method)
{
    const QString invalid = QStringLiteral("API key not valid. Please pass a valid API key.");
    // The link is a parameter because one variant puts a foreign address here. Both values go into
    // a single arg() call, so a percent sequence inside the title or the link is not taken for a
    // place marker.
    const auto disabled = [&](const QString &link) {
        return QStringLiteral("%1 has not been used in project 123456789 before or it is "
                              "disabled. Enable it by visiting %2 then retry. If you enabled "
                              "this API recently, wait a few minutes for the action to propagate "
                              "to our systems and retry.")
            .arg(title, link);
    };
    const QString billing = QStringLiteral(
        "This API method requires billing to be enabled. Please enable billing on project "
        "#123456789 by visiting https://console.developers.google.com/billing/enable?project="
        "123456789 then retry. If you enabled billing for this project recently, wait a few "
        "minutes for the action to propagate to our systems and retry.");
    const auto help = [](const QString &url) {
        return QJsonObject{
            {"@type", "type.googleapis.com/google.rpc.Help"},
            {"links", QJsonArray{QJsonObject{{"description", "Google developers console API "
                                                             "activation"},
                                             {"url", url}}}}};
    };
    // Builds the older "errors" list with a single entry; its reason is the machine-readable part
    // when an answer has no details.
    const auto legacy = [](const QString &message, const char *domain, const char *reason) {
        return QJsonArray{
            QJsonObject{{"message", message}, {"domain", domain}, {"reason", reason}}};
    };
    switch (which) {
    case KeyAnswer::InvalidKey:
        return google_error(
            400, invalid, "INVALID_ARGUMENT",
            {error_info("API_KEY_INVALID", api),
             QJsonObject{{"@type", "type.googleapis.com/google.rpc.LocalizedMessage"},
                         {"locale", "en-US"},
                         {"message", invalid}}},
            legacy(invalid, "global", "badRequest"));
    // Neither details nor an "errors" list is passed, so only the message tells this case from
    // another 400 INVALID_ARGUMENT.
    case KeyAnswer::InvalidKeyMessageOnly:
        return google_error(400, invalid, "INVALID_ARGUMENT", {});
    case KeyAnswer::ServiceDisabled:
        return google_error(403, disabled(activation_link(api)), "PERMISSION_DENIED",
                            {error_info("SERVICE_DISABLED", api,
                                        {{"serviceTitle", title},
                                         {"containerInfo", "123456789"},
                                         {"activationUrl", activation_link(api)}}),
                             help(activation_link(api))});
    // The details are empty, but the older list still carries accessNotConfigured; the activation
    // link can be found only by reading the message text.
    case KeyAnswer::ServiceDisabledMessageOnly:
        return google_error(
            403, disabled(activation_link(api)), "PERMISSION_DENIED", {},
            legacy(disabled(activation_link(api)), "usageLimits", "accessNotConfigured"));
    case KeyAnswer::Billing:
        return google_error(403, billing, "PERMISSION_DENIED", {});
    case KeyAnswer::BillingWithReason:
        return google_error(403, billing, "PERMISSION_DENIED",
                            {error_info("BILLING_DISABLED", api)});
    case KeyAnswer::ServiceBlocked: {
        const QString message =
            QStringLiteral("Requests to this API %1 method %2 are blocked.").arg(api, method);
        return google_error(403, message, "PERMISSION_DENIED",
                            {error_info("API_KEY_SERVICE_BLOCKED", api,
                                        {{"apiName", api}, {"methodName", method}})});
    }
    case KeyAnswer::ReferrerBlocked: {
        const QString message = QStringLiteral("Requests from referer <empty> are blocked.");
        return google_error(403, message, "PERMISSION_DENIED",
                            {error_info("API_KEY_HTTP_REFERRER_BLOCKED", api)},
                            legacy(message, "global", "forbidden"));
    }
    // Empty status and details leave just code, message and the older list, so the reason
    // dailyLimitExceeded has to be read from there.
    case KeyAnswer::DailyLimit:
        return google_error(403, "Daily Limit Exceeded", {}, {},
                            legacy("Daily Limit Exceeded", "usageLimits", "dailyLimitExceeded"));
    case KeyAnswer::UserRateLimit:
        return google_error(
            403, "User Rate Limit Exceeded", {}, {},
            legacy("User Rate Limit Exceeded", "usageLimits", "userRateLimitExceeded"));
    case KeyAnswer::ResourceExhausted: {
        const QString message =
            QStringLiteral("Quota exceeded for quota metric 'Requests' and limit 'Requests per "
                           "minute' of service '%1' for consumer 'project_number:123456789'.")
                .arg(api);
        return google_error(429, message, "RESOURCE_EXHAUSTED",
                            {error_info("RATE_LIMIT_EXCEEDED", api,
                                        {{"quota_metric", api + QStringLiteral("/requests")},
                                         {"quota_limit", "RequestsPerMinutePerProject"}})});
    }
    // Three different addresses are planted: in the message, in activationUrl and in the Help
    // link. The last one starts with google.com but its host belongs to example.net, so a client
    // that merely searches for "google.com" would accept it.
    case KeyAnswer::ForeignLink:
        return google_error(
            403, disabled(QStringLiteral("http://console.example.net/enable")), "PERMISSION_DENIED",
            {error_info("SERVICE_DISABLED", api, {{"activationUrl", "javascript:alert(1)"}}),
             help(QStringLiteral("https://google.com.example.net/enable"))});
    }
    // Reached only for a value outside the enumeration; the result is a default answer, 200 with
    // an empty body.
    return {};
}

HttpResponse redirect(int status, const QUrl &location)
{
    HttpResponse r;
    r.status = status;
    r.content_type = "text/html; charset=UTF-8";
    r.body = "<html><body>Moved</body></html>";
    // The address is written percent-encoded, as a header needs it, and a relative one stays
    // relative.
    r.headers.append({"Location", location.toEncoded()});
    return r;
}

// Looks only at the query of the target, for a POST as well. Without a "client" item the result is
// empty.
QString web_client_id(const HttpRequest &request)
{
    return QUrlQuery(QUrl::fromEncoded(request.target).query())
        .queryItemValue(QStringLiteral("client"));
}

HttpResponse web_answer_by_client(const HttpRequest &request, const QHash<QString, int> &blocks)
{
    const QString id = web_client_id(request);
    // A request without a client id looks up the empty string, so an entry under that key would
    // block it.
    if (blocks.contains(id))
        return block_page(blocks.value(id));
    return web_translation({QStringLiteral("tradotto da "), id});
}

// Gives the decoded text, or an empty string when there is no "q" item. Any method other than GET
// is read from the body.
QString web_text(const HttpRequest &request)
{
    // Read as the service reads it: a "+" in a query or a form body is a blank.
    QByteArray form = request.body;
    if (request.method == "GET") {
        const qsizetype mark = request.target.indexOf('?');
        form = mark < 0 ? QByteArray() : request.target.mid(mark + 1);
    }
    // QUrlQuery leaves "+" as it is, so blanks are restored before parsing. An encoded plus
    // survives: "q=a+b%2Bc" becomes "q=a%20b%2Bc" and is read as "a b+c".
    form.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(form))
        .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

// Joins the parts with single blanks, for example "hostA x POST". The keys of a blocks table must
// match this exactly, including the case of the method.
QString web_route(const QString &host, const HttpRequest &request)
{
    return host + u' ' + web_client_id(request) + u' ' + QString::fromLatin1(request.method);
}

HttpResponse web_answer_by_route(const QString &host, const HttpRequest &request,
                                 const QHash<QString, int> &blocks)
{
    const QString route = web_route(host, request);
    if (blocks.contains(route))
        return block_page(blocks.value(route));
    if (request.target.startsWith("/translate_a/t?"))
        return web_t_translation({QStringLiteral("tradotto da ") + route});
    return web_translation({QStringLiteral("tradotto da "), route});
}

HttpResponse web_t_translation(const QStringList &texts, const QString &detected)
{
    QJsonArray entries;
    for (const QString &text : texts) {
        if (detected.isEmpty())
            entries.append(text);
        else
            entries.append(QJsonArray{text, detected});
    }
    return {200, QJsonDocument(entries).toJson(QJsonDocument::Compact)};
}

} // namespace fake_google

// Port 0 lets the system choose a free port, so parallel tests don't collide; port() and url() can
// be used as soon as this returns. The server object is a child of this one and is deleted with
// it.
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
    // The path is filled in last, so an escape in it such as %20 is not mistaken for a place
    // marker. It has to begin with a slash to stay apart from the port.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::release_held(int n)
{
    // A negative n never counts up to zero, so the loop runs until the list is empty.
    while (!m_held.isEmpty() && n != 0) {
        auto [socket, response] = m_held.takeFirst();
        // The pointer is null once the client's socket has been deleted; the answer is then
        // discarded but still counts towards n. respond() sees held cleared, so it doesn't queue
        // the answer again, though a delay_ms still applies from this moment.
        if (socket)
            respond(socket, response);
        --n;
    }
}

int FakeHttpServer::open_connections() const
{
    int open = 0;
    // Accepted sockets are children of the QTcpServer, so no list of them is kept. Sockets that
    // are closing or wait for deletion are left out by the state check.
    for (const QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

void FakeHttpServer::on_new_connection()
{
    // One signal may stand for several waiting connections, so they are all taken here.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setProperty("connection", m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        // The socket is deleted later, not at once, because this signal is emitted from inside its
        // own code. Deletion also clears the guarded pointers in m_held and ends the timers tied
        // to the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Reads may split a request or carry several at once, so the loop takes out every complete request
// and keeps the remainder for the next signal.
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
            // Lines without a name before the colon are skipped. Lower-case names make lookups
            // independent of the client's spelling, and a repeated header replaces the earlier
            // value.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing Content-Length yields an empty value, which converts to 0, so a plain GET is
        // complete at its blank line.
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // With the blank line at offset 100 and a length of 20, 124 bytes are needed. Until then
        // nothing is removed, and the headers are parsed again when more arrives.
        if (buffer.size() < header_end + 4 + length)
            break;
        request.body = buffer.mid(header_end + 4, length);
        buffer.remove(0, header_end + 4 + length);
        request.connection = socket->property("connection").toInt();
        // Recorded before the handler runs, so requests() already includes this one inside the
        // handler, and also when no answer is ever sent.
        m_requests.append(request);
        respond(socket, m_handler ? m_handler(request) : HttpResponse{404, {}});
    }
    socket->setProperty("buffer", buffer);
}

// The order of the checks sets which setting wins: never_answer over held, and held over delay_ms.
void FakeHttpServer::respond(QTcpSocket *socket, const HttpResponse &response)
{
    if (response.never_answer)
        return;
    if (response.held) {
        HttpResponse later = response;
        later.held = false;
        m_held.append({QPointer<QTcpSocket>(socket), later});
        return;
    }
    if (response.delay_ms <= 0) {
        send(socket, response);
        return;
    }
    QPointer<QTcpSocket> guarded(socket);
    // With the socket as context, the timer's callback is dropped if the socket is deleted first.
    // The answer is captured by value because the caller's copy is gone by then.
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
    // Afterwards length is a real size, kNoLength or kChunked. A declared size is sent as given
    // even if the body differs: 10 declared over a 5-byte body promises 5 bytes more, which the
    // tail may or may not supply.
    const qint64 length = response.content_length == HttpResponse::kBodyLength
                              ? response.body.size()
                              : response.content_length;
    const bool chunked = length == HttpResponse::kChunked;
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (chunked)
        head += "Transfer-Encoding: chunked\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Without a length or chunks only the end of the connection marks the end of the body, so that
    // case must announce the close.
    head += length >= 0 || chunked ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // The huge chunk gets no closing line break, since the body is only the start of the data it
    // announces.
    if (chunked && response.huge_chunk)
        head += "7FFFFFFFFFFFFFFF\r\n" + response.body;
    else if (chunked && !response.body.isEmpty())
        head += chunk(response.body);
    else if (!chunked)
        head += response.body;
    socket->write(head);

    switch (response.tail) {
    case Tail::None:
        // A normal chunked body gets its end mark and the connection stays open. A huge chunk
        // can't be ended that way, and as kChunked is negative it falls to the next branch and is
        // cut off by closing.
        if (chunked && !response.huge_chunk)
            socket->write("0\r\n\r\n");
        else if (length < 0)
            socket->disconnectFromHost();
        break;
    case Tail::Stall:
        break;
    case Tail::Close:
        socket->disconnectFromHost();
        break;
    case Tail::Stream:
        socket->setProperty("stream_left", response.stream_bytes);
        // True only for kNoLength, where the reader learns from the close that the filler is over.
        socket->setProperty("close_after_stream", length < 0 && !chunked);
        // Past a huge chunk's header the filler goes raw: it is that chunk's data.
        socket->setProperty("chunk_bytes",
                            chunked && !response.huge_chunk ? response.chunk_bytes : qint64(0));
        // The properties above must be set before this point, as top_up() reads them. The direct
        // call queues the first filler, and each later bytesWritten signal refills what the reader
        // has taken.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { top_up(socket); });
        top_up(socket);
        break;
    case Tail::Drip: {
        // The timer is a child of the socket, so the dripping ends when the socket is deleted.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        timer->start(response.drip_interval_ms);
        break;
    }
    }
}
