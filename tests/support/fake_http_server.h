#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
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
    // What the server does once the status line, the headers and `body` are out.
    enum class Tail {
        None,   // nothing more: the answer is complete when body matches the length
        Stall,  // keep the connection open and send nothing more
        Close,  // close the connection (a cut-off answer when the length says more)
        Stream, // send stream_bytes filler bytes as fast as the reader takes them
        Drip,   // send one filler byte every drip_interval_ms, for ever
    };
    static constexpr qint64 kBodyLength = -1; // Content-Length: the size of body
    static constexpr qint64 kNoLength = -2;   // no Content-Length; the close ends the body
    static constexpr qint64 kChunked = -3;    // Transfer-Encoding: chunked
    static constexpr qint64 kEndless = -1;    // stream_bytes: never stop

    int status = 200;
    QByteArray body;
    QByteArray content_type = "application/json; charset=UTF-8";
    int delay_ms = 0;
    bool never_answer = false; // keep the connection open and say nothing
    bool held = false;         // sent only when the test calls release_held()
    QList<std::pair<QByteArray, QByteArray>> headers = {}; // extra headers, such as Location
    Tail tail = Tail::None;
    qint64 content_length = kBodyLength; // or a declared length of its own
    qint64 stream_bytes = kEndless;
    int drip_interval_ms = 1000;
    // Chunked framing: the size of each streamed chunk, and whether the first
    // chunk header announces 0x7FFFFFFFFFFFFFFF bytes (then filler follows raw).
    qint64 chunk_bytes = 1024 * 1024;
    bool huge_chunk = false;
};

// Answers as today's Google services give them.
namespace fake_google {

// A keyless-endpoint translation: one segment per text, joined by the client.
HttpResponse web_translation(const QStringList &segments);
// A translate_a/t answer: one entry per text, each ["text","detected"] when
// detected is given (as with sl=auto).
HttpResponse web_t_translation(const QStringList &texts, const QString &detected = {});
// The "unusual traffic" HTML page served with 429, 403 or 503 to a blocked client.
HttpResponse block_page(int status);
// A Cloud API error object, such as a 403 "Daily Limit Exceeded".
HttpResponse api_error(int status, const QByteArray &message, const QByteArray &api_status,
                       const QByteArray &reason = {});
// A valid gzip body that inflates to `inflated` zero bytes, about 160 times
// smaller than that.
QByteArray gzip_zeros(qint64 inflated);
// Google's error answers that name a key problem, in the shape its APIs send
// them: {"error":{"code","message","status","details":[ErrorInfo, Help...]}},
// older ones with "errors":[{"domain","reason"}]. api is the API's host
// ("translate.googleapis.com"), title its console name ("Cloud Translation
// API"), method its RPC name; the project is number 123456789.
enum class KeyAnswer {
    InvalidKey,                 // 400 API_KEY_INVALID
    InvalidKeyMessageOnly,      // the same without details
    ServiceDisabled,            // 403 SERVICE_DISABLED with activationUrl and a Help link
    ServiceDisabledMessageOnly, // the link only in the message
    Billing,                    // 403 billing, no reason
    BillingWithReason,          // 403 BILLING_DISABLED
    ServiceBlocked,             // 403 API_KEY_SERVICE_BLOCKED
    ReferrerBlocked,            // 403 API_KEY_HTTP_REFERRER_BLOCKED
    DailyLimit,                 // 403 dailyLimitExceeded, legacy shape
    UserRateLimit,              // 403 userRateLimitExceeded, legacy shape
    ResourceExhausted,          // 429 RESOURCE_EXHAUSTED, RATE_LIMIT_EXCEEDED
    ForeignLink,                // SERVICE_DISABLED whose links lead off Google's console
};
HttpResponse key_answer(KeyAnswer which, const QString &api, const QString &title,
                        const QString &method);
// The console page of a key_answer() link, for the expected texts.
QString activation_link(const QString &api);
inline constexpr const char *kBillingLink =
    "https://console.developers.google.com/billing/enable?project=123456789";

// A redirect to location with the given 3xx status.
HttpResponse redirect(int status, const QUrl &location);
// The client id of a keyless request ("client=..." in the query).
QString web_client_id(const HttpRequest &request);
// The keyless endpoint as it answers today: an id in blocks gets the block
// page with its status, any other a translation that names the id.
HttpResponse web_answer_by_client(const HttpRequest &request, const QHash<QString, int> &blocks);
// The text of a keyless request: q in the URL of a GET, in the form body of a POST.
QString web_text(const HttpRequest &request);
// "HOST CLIENT METHOD" for a keyless request that reached the fake host named host.
QString web_route(const QString &host, const HttpRequest &request);
// One keyless host of several: a request whose web_route() is in blocks gets
// the block page with that status, any other a translation naming its route
// ("tradotto da HOST CLIENT METHOD"), in the translate_a/t shape on that path.
HttpResponse web_answer_by_route(const QString &host, const HttpRequest &request,
                                 const QHash<QString, int> &blocks);

} // namespace fake_google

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
    // Connections that are still open.
    int open_connections() const;
    // Answers kept back (HttpResponse::held), in the order they came.
    int held() const { return int(m_held.size()); }
    // Sends the first n answers kept back (all when n < 0).
    void release_held(int n = -1);

private:
    void on_new_connection();
    void on_ready_read(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const HttpResponse &response);
    void send(QTcpSocket *socket, const HttpResponse &response);

    Handler m_handler;
    QTcpServer *m_server = nullptr;
    QList<HttpRequest> m_requests;
    int m_connections = 0;
    QList<std::pair<QPointer<QTcpSocket>, HttpResponse>> m_held;
};
