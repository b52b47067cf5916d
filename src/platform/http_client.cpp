/*
 * Sends an HTTP request through libcurl's multi interface and blocks the calling thread in a local
 * event loop until an answer, a failure or a limit ends it. send_and_wait() calls exchange() once
 * per hop, and exchange() prepares the easy handle, starts it and waits while curl's callbacks
 * fill a Transfer. Curl names the sockets and the timeout it wants watched, Qt's notifiers and
 * timer lead back into act(), and finish() hands the result code to the waiting loop. Curl holds
 * pointers into exchange()'s stack frame, so the transfer has to be stopped before that function
 * returns.
 */
#include "http_client.h"

#include "curl_library.h"
#include "interruptible_wait.h"
#include "private_descriptors.h"
#include "redirect_policy.h"
#include "system_proxy.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <optional>

namespace {

// An exchange as it goes: failed stays false while a whole answer may still
// come.
struct NetworkOutcome {
    bool failed = false;
    NetworkFailure failure = NetworkFailure::Network;
    QString transport_error;
    // Set only when the exchange succeeds; any failure leaves it 0.
    int status = 0;
    // Grows as pieces arrive and is emptied again on failure, so a partial body never reaches the
    // caller.
    QByteArray body;
};

// Same-origin redirects followed at most; a real service needs none or one.
constexpr int kMaxRedirects = 3;
// An answer's headers together, at most: a real service sends a few KiB.
constexpr qint64 kMaxHeaderBytes = 64 * 1024;

// Takes the largest unit that divides the count evenly, so nothing is rounded: 1048576 gives "1
// MiB", 65536 "64 KiB", and 1536 stays "1536 byte".
QString size_text(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    return QString::number(bytes) + QStringLiteral(" byte");
}

// Whole seconds print without a decimal and 1000 ms takes the singular; the rest get one decimal
// after an Italian comma: 120000 gives "120 secondi", 1500 gives "1,5 secondi".
QString seconds_text(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) +
               QString::fromLatin1(ms == 1000 ? " secondo" : " secondi");
    return QString::number(ms / 1000.0, 'f', 1).replace(u'.', u',') + QStringLiteral(" secondi");
}

const QString &timeout_text()
{
    static const QString text = QStringLiteral("il server non ha risposto in tempo.");
    return text;
}

const QString &cut_off_text()
{
    static const QString text = QStringLiteral(
        "la risposta del servizio si è interrotta prima della fine (connessione chiusa).");
    return text;
}

const QString &headers_too_large_text()
{
    static const QString text = QStringLiteral("l'intestazione della risposta è troppo grande.");
    return text;
}

} // namespace

QString describe_transfer_failure(int curl_code)
{
    const auto code = CURLcode(curl_code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("server non trovato: controlla la connessione a Internet.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("connessione rifiutata dal server.");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("il server ha chiuso la connessione prima di rispondere.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("connessione sicura (TLS) non riuscita.");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
        return QStringLiteral("il proxy di sistema non ha inoltrato la richiesta.");
    // A stream the server closed or refused (its GOAWAY, for one); over
    // HTTP/1.1 a transfer cut short before any answer ends otherwise.
    case CURLE_HTTP2_STREAM:
    // exchange() reports this code as a cut-off answer once a final status has come, so from there
    // it gets here only before one.
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("il servizio ha chiuso la connessione (HTTP/2).");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
        return QStringLiteral("il servizio ha dato una risposta HTTP non valida.");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("memoria esaurita.");
    // The number stays in the text so that a code without a message of its own can still be told
    // apart.
    default:
        return QStringLiteral("errore di rete (codice ") + QString::number(int(code)) +
               QStringLiteral(").");
    }
}

namespace {

QString describe_curl_error(CURLcode code)
{
    return describe_transfer_failure(int(code));
}

// With socks5h the proxy resolves the host name; plain socks5 would resolve it on this machine.
// User and password are left out of this URL because prepare() hands them to curl separately.
QString proxy_text(const ProxyServer &proxy)
{
    QUrl url;
    url.setScheme(proxy.kind == ProxyServer::Kind::Socks5 ? QStringLiteral("socks5h")
                                                          : QStringLiteral("http"));
    url.setHost(proxy.host);
    url.setPort(proxy.port);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

// One multi handle and one easy handle, kept with the session so that a
// client's requests share connections; curl's sockets and timer are served
// by the calling thread's event loop.
class HttpSession::Connections : public QObject {
public:
    Connections()
    {
        if (!curl_library())
            return; // not valid(): the request fails at once
        m_multi = curl_library()->multi_init();
        m_easy = curl_library()->easy_init();
        // The multi handle's socket pair is made without close-on-exec.
        close_descriptors_on_exec();
        // With a socket and a timer callback set, curl never waits by itself: it says what to
        // watch, and act() tells it what happened.
        curl_library()->multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Connections::on_socket);
        curl_library()->multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_library()->multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Connections::on_timer);
        curl_library()->multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        // Each timeout curl asks for is meant to fire once; it asks again through on_timer() when
        // it needs another.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~Connections() override
    {
        if (!curl_library())
            return;
        // An easy handle has to leave the multi handle before either of them is cleaned up.
        if (m_added)
            curl_library()->multi_remove_handle(m_multi, m_easy);
        curl_library()->easy_cleanup(m_easy);
        // Closing the kept connections may still call on_socket(), which works because the members
        // are alive until this body ends.
        curl_library()->multi_cleanup(m_multi);
    }

    bool valid() const { return m_multi && m_easy; }
    CURL *easy() const { return m_easy; }

    // The proxy for url's origin: asked at its first request, then kept.
    std::optional<ProxyServer> proxy_for(const QUrl &url, const ProxyLookup &lookup)
    {
        const QString origin =
            url.scheme() + QStringLiteral("://") + url.host() + u':' + QString::number(url.port());
        const auto known = m_proxies.constFind(origin);
        if (known != m_proxies.cend())
            return *known;
        // An empty result is stored too, so a direct connection is remembered just as a proxy is.
        return *m_proxies.insert(origin, lookup(url));
    }

    // Runs the prepared easy handle until it is done or on_end says why not.
    void start(std::function<void(CURLcode)> on_done)
    {
        // Set before the handle is added, because the failure path below already calls it.
        m_on_done = std::move(on_done);
        // Adding the handle sends nothing yet: curl asks for a short timeout through on_timer(),
        // and its expiry in the event loop sets the transfer going.
        m_added = curl_library()->multi_add_handle(m_multi, m_easy) == CURLM_OK;
        // Here on_done runs before start() returns; the quit() it makes then ends the wait's next
        // run() at once.
        if (!m_added)
            finish(CURLE_FAILED_INIT);
    }

    // Ends the transfer now; its connection is closed, nothing more is read.
    void stop()
    {
        // After finish() the handle is already out, so a completed transfer's connection stays
        // open for the next request.
        if (m_added) {
            curl_library()->multi_remove_handle(m_multi, m_easy);
            m_added = false;
        }
        m_timer.stop();
        // The callback refers to exchange()'s locals and must not outlive that call.
        m_on_done = nullptr;
    }

private:
    // The notifiers of one socket; each is null while curl does not care about that direction.
    struct Watch {
        QPointer<QSocketNotifier> read, write;
    };

    static int on_socket(CURL *, curl_socket_t socket, int what, void *data, void *)
    {
        static_cast<Connections *>(data)->watch(socket, what);
        return 0;
    }

    // A negative timeout cancels the timer. Zero only arms it for the next turn of the event loop,
    // as curl must not be called from inside its own callback. The cap of 60000 ms also keeps the
    // long within an int.
    static int on_timer(CURLM *, long timeout_ms, void *data)
    {
        auto *self = static_cast<Connections *>(data);
        if (timeout_ms < 0)
            self->m_timer.stop();
        else
            self->m_timer.start(int(qMin<long>(timeout_ms, 60000)));
        return 0;
    }

    static void drop(QPointer<QSocketNotifier> &notifier)
    {
        if (notifier) {
            // Possibly called from its own signal: deleted later.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
        // Cleared at once, so that watch() can make a new notifier for the same socket before the
        // old one is deleted.
        notifier = nullptr;
    }

    void watch(curl_socket_t socket, int what)
    {
        // Adds an empty entry for a socket not seen before. The reference holds only until the
        // hash changes, so the entry is removed last.
        Watch &watch = m_watches[socket];
        // The system may give the same descriptor number to a later connection, so the old
        // notifiers must not stay.
        if (what == CURL_POLL_REMOVE) {
            drop(watch.read);
            drop(watch.write);
            m_watches.remove(socket);
            return;
        }
        // Brings one notifier in line with what curl wants now: made at the first need, kept while
        // wanted, dropped otherwise.
        const auto want = [&](QPointer<QSocketNotifier> &notifier, QSocketNotifier::Type type,
                              bool on, int flag) {
            if (!on) {
                drop(notifier);
                return;
            }
            if (!notifier) {
                // Owned by this object, so a notifier that is still there at the end is deleted
                // with it.
                notifier = new QSocketNotifier(qintptr(socket), type, this);
                QObject::connect(notifier, &QSocketNotifier::activated, this,
                                 [this, socket, flag] { act(socket, flag); });
            }
            notifier->setEnabled(true);
        };
        // CURL_POLL_INOUT is the IN and OUT bits together, so testing each bit covers all the
        // combinations, and a direction no longer named is dropped.
        want(watch.read, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
        want(watch.write, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
    }

    // Lets curl work on one ready socket, or on its expired timeouts, then collects what has
    // finished. Errors of single transfers come through the messages, not through the call's
    // return value.
    void act(curl_socket_t socket, int flags)
    {
        int running = 0;
        curl_library()->multi_socket_action(m_multi, socket, flags, &running);
        int left = 0;
        while (CURLMsg *message = curl_library()->multi_info_read(m_multi, &left)) {
            // The message is no longer valid once its handle is removed, so the result is copied
            // out as the argument before finish() does that.
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy)
                finish(message->data.result);
        }
    }

    void finish(CURLcode code)
    {
        if (m_added) {
            curl_library()->multi_remove_handle(m_multi, m_easy);
            m_added = false;
        }
        // Emptied before the call, so the callback runs at most once for each start().
        if (auto done = std::exchange(m_on_done, nullptr))
            done(code);
    }

    CurlHold m_curl; // first: the library outlives the handles
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    // True while the easy handle is in the multi handle; start(), stop(), finish() and the
    // destructor keep to it so that it is not removed twice.
    bool m_added = false;
    QTimer m_timer;
    QHash<curl_socket_t, Watch> m_watches;
    std::function<void(CURLcode)> m_on_done;
    QHash<QString, std::optional<ProxyServer>> m_proxies; // by origin
};

HttpSession::HttpSession(ProxyLookup lookup)
    : m_lookup(std::move(lookup))
{
    // Calling an empty std::function throws, so a missing lookup is replaced here once and for
    // all.
    if (!m_lookup)
        m_lookup = [](const QUrl &url) { return system_proxy_for(url); };
}
// Defined here because the unique_ptr needs the complete Connections type to delete it.
HttpSession::~HttpSession() = default;

HttpSession::Connections *HttpSession::connections()
{
    if (!m_connections)
        m_connections = std::make_unique<Connections>();
    // Socket notifiers and timers work only on the thread their object belongs to, which is the
    // first caller's. On null, exchange() makes connections for that call alone.
    return m_connections->thread() == QThread::currentThread() ? m_connections.get() : nullptr;
}

namespace {

// Other 3xx statuses, such as 300 and 304, are handed to the caller as ordinary answers.
bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An empty location tells send_and_wait() that the answer is final, even if its status is a
// redirect's.
struct Answer {
    NetworkOutcome outcome;
    QByteArray location; // of a redirect, as sent
};

// What the callbacks see of one exchange.
struct Transfer {
    const HttpLimits *limits = nullptr;
    // The message for a body over the cap, made beforehand because both on_header() and on_body()
    // may need it.
    QString too_large;
    NetworkOutcome *outcome = nullptr;
    QByteArray location;
    // From the latest status line: 0 before the first one, and possibly an interim 1xx.
    int status = 0;
    // True once the blank line after a status of 200 or more has come.
    bool headers_done = false;
    qint64 header_bytes = 0; // of every answer so far, interim ones included
    QElapsedTimer since_activity;
    // Bytes received plus bytes sent, as of the last progress call that saw a change.
    curl_off_t moved = 0;
    // Set by a callback that stopped the transfer.
    std::optional<NetworkFailure> stopped;
    QString stopped_reason;

    // The first reason wins: a body over the cap stays TooLarge even if the deadline passes before
    // the wait ends.
    void stop(NetworkFailure failure, QString reason)
    {
        if (!stopped) {
            stopped = failure;
            stopped_reason = std::move(reason);
        }
    }
};

// Matches the name without regard to case and wants the colon right after it, so "location: /a"
// gives "/a" for "Location" while "Location-X: /a" gives nothing. A header with an empty value
// looks the same as another header.
QByteArrayView header_value(QByteArrayView line, QByteArrayView name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return {};
    if (QByteArrayView(line.first(name.size())).compare(name, Qt::CaseInsensitive) != 0)
        return {};
    return line.sliced(name.size() + 1).trimmed();
}

// Called by curl for each header line. Returning anything but the number of bytes given aborts the
// transfer, so each return of 0 follows a stop() that records why.
size_t on_header(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    t->since_activity.restart();
    t->header_bytes += qint64(bytes);
    if (t->header_bytes > kMaxHeaderBytes) {
        t->stop(NetworkFailure::TooLarge, headers_too_large_text());
        return 0;
    }
    // Trimming takes off the line end, so the blank line that closes the headers becomes empty.
    const QByteArrayView line = QByteArrayView(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after an interim 1xx one): its own headers follow.
        const qsizetype space = line.indexOf(' ');
        // In "HTTP/1.1 200 OK" the space is at index 8 and the three characters after it give 200.
        // A line without a readable number gives 0.
        t->status = space > 0 ? line.sliced(space + 1).toByteArray().left(3).toInt() : 0;
        t->location.clear();
        t->headers_done = false;
        return bytes;
    }
    if (line.isEmpty()) {
        // The blank line after an interim answer, say a 103, does not count: the real headers are
        // still to come.
        t->headers_done = t->status >= 200;
        return bytes;
    }
    // Refuses a body by its declared length, before any of it is read: with a cap of 1048576, a
    // length of 1048577 ends here. A length that is not a number ends the same way.
    if (const QByteArrayView length = header_value(line, "Content-Length"); !length.isEmpty()) {
        bool ok = false;
        const qlonglong declared = length.toLongLong(&ok);
        if (!ok || declared > t->limits->max_body_bytes) {
            t->stop(NetworkFailure::TooLarge, t->too_large);
            return 0;
        }
    }
    if (const QByteArrayView coding = header_value(line, "Content-Encoding"); !coding.isEmpty()) {
        if (QByteArrayView(coding).compare("identity", Qt::CaseInsensitive) != 0) {
            // Only identity is asked for: a coded body cannot be read as it is.
            t->stop(NetworkFailure::Network,
                    QStringLiteral("il servizio ha risposto in una codifica non richiesta (") +
                        QString::fromLatin1(coding.toByteArray().left(40)) +
                        QStringLiteral("): la risposta non si può leggere."));
            return 0;
        }
    }
    // If the header is repeated, the last one counts.
    if (const QByteArrayView location = header_value(line, "Location"); !location.isEmpty())
        t->location = location.toByteArray();
    return bytes;
}

size_t on_body(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    t->since_activity.restart();
    // Checked before appending, so the body never grows past the cap. Needed besides the
    // Content-Length check because a chunked answer declares no length.
    if (t->outcome->body.size() + qint64(bytes) > t->limits->max_body_bytes) {
        t->stop(NetworkFailure::TooLarge, t->too_large);
        return 0;
    }
    t->outcome->body.append(data, qsizetype(bytes));
    return bytes;
}

// Curl calls this even when nothing moves, so only a changed total counts as activity. It is what
// keeps a long upload alive, as neither other callback need run meanwhile. Returning 0 lets the
// transfer go on.
int on_progress(void *user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto *t = static_cast<Transfer *>(user);
    if (down + up != t->moved) {
        t->moved = down + up;
        t->since_activity.restart();
    }
    return 0;
}

// What curl is handed of the proxy, kept for as long as the request runs.
struct ProxyBytes {
    QByteArray url;
    QByteArray user;
    QByteArray password;
};

// Sets the easy handle up for one request. Returns false for a request the
// helper refuses to send (a header holding a line break).
bool prepare(CURL *easy, const OutgoingRequest &request, const QByteArray *body, Transfer &transfer,
             curl_slist *&headers, QByteArray &url_bytes, const std::optional<ProxyServer> &proxy,
             ProxyBytes &proxy_bytes)
{
    // Drops the previous request's options, whose pointers lead to data that is gone; open
    // connections are not touched.
    curl_library()->easy_reset(easy);
    url_bytes = request.url.toEncoded();
    curl_library()->easy_setopt(easy, CURLOPT_URL, url_bytes.constData());
    curl_library()->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would disturb a process with several
    // threads.
    curl_library()->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    open_curl_sockets_privately(*curl_library(), easy);
    // send_and_wait() follows redirects itself, so that each target is checked first.
    curl_library()->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_library()->easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_library()->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_library()->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_library()->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_library()->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // on_progress() is called only with this switched off.
    curl_library()->easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_library()->easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_library()->easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Never more than the cap in flight from curl to us.
    curl_library()->easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
    if (body) {
        curl_library()->easy_setopt(easy, CURLOPT_POST, 1L);
        // Given explicitly because curl would otherwise measure the body up to its first zero
        // byte.
        curl_library()->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        // Curl keeps the pointer and makes no copy, so the body must stay unchanged until the
        // transfer ends.
        curl_library()->easy_setopt(easy, CURLOPT_POSTFIELDS, body->constData());
    } else {
        curl_library()->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    headers = nullptr;
    // No "Expect: 100-continue" round trip before a large body.
    headers = curl_library()->slist_append(headers, "Expect:");
    headers = curl_library()->slist_append(headers, "Accept-Encoding: identity");
    for (const auto &[name, value] : request.headers) {
        // A line break would end this header and start another one, and a colon in the name would
        // move the point where the value begins. The list made so far still reaches the caller,
        // who frees it.
        if (name.contains('\r') || name.contains('\n') || name.contains(':') ||
            value.contains('\r') || value.contains('\n'))
            return false;
        // slist_append() copies the string, so the temporary may go.
        headers = curl_library()->slist_append(headers, (name + ": " + value).constData());
    }
    // The list itself is not copied: exchange() has to keep it until the transfer is over.
    curl_library()->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    if (proxy) {
        proxy_bytes.url = proxy_text(*proxy).toUtf8();
        curl_library()->easy_setopt(easy, CURLOPT_PROXY, proxy_bytes.url.constData());
        if (!proxy->user.isEmpty()) {
            proxy_bytes.user = proxy->user.toUtf8();
            proxy_bytes.password = proxy->password.toUtf8();
            curl_library()->easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy_bytes.user.constData());
            curl_library()->easy_setopt(easy, CURLOPT_PROXYPASSWORD,
                                        proxy_bytes.password.constData());
        }
    } else {
        // Direct: curl must not take one from the environment of its own accord.
        curl_library()->easy_setopt(easy, CURLOPT_PROXY, "");
    }
    return true;
}

// One request and its answer, within the limits and the deadline of the
// whole exchange. body is null for a GET.
Answer exchange(HttpSession &kept, const OutgoingRequest &request, const QByteArray *body,
                const HttpLimits &limits, QDeadlineTimer deadline)
{
    Answer answer;
    NetworkOutcome &outcome = answer.outcome;
    const auto fail = [&outcome](NetworkFailure failure, QString reason) {
        if (!outcome.failed) {
            outcome.failed = true;
            outcome.failure = failure;
            outcome.transport_error = std::move(reason);
        }
    };

    // Stays null when the session's own connections can be used; otherwise closes its connection
    // when this call returns.
    std::unique_ptr<HttpSession::Connections> local;
    HttpSession::Connections *session = kept.connections();
    if (!session) {
        local = std::make_unique<HttpSession::Connections>();
        session = local.get();
    }
    if (!session->valid()) {
        fail(NetworkFailure::Network, describe_curl_error(CURLE_FAILED_INIT));
        return answer;
    }
    Transfer transfer;
    transfer.limits = &limits;
    transfer.outcome = &outcome;
    transfer.too_large = QStringLiteral("la risposta del servizio supera ") +
                         size_text(limits.max_body_bytes) +
                         QStringLiteral(": nessuna risposta vera è così grande.");
    // Started before anything is sent, so a server that never says a word runs into the inactivity
    // limit too.
    transfer.since_activity.start();

    curl_slist *headers = nullptr;
    QByteArray url_bytes;
    ProxyBytes proxy_bytes;
    const std::optional<ProxyServer> proxy = session->proxy_for(request.url, kept.proxy_lookup());
    const bool prepared =
        prepare(session->easy(), request, body, transfer, headers, url_bytes, proxy, proxy_bytes);
    // Taken over before prepared is looked at, so the list is freed on the refused path as well.
    const std::unique_ptr<curl_slist, void (*)(curl_slist *)> owned_headers(
        headers, curl_library()->slist_free_all);
    if (!prepared) {
        fail(NetworkFailure::Network,
             QStringLiteral("la richiesta ha un'intestazione non valida e non è stata inviata."));
        return answer;
    }

    // A missing, zero or negative time-out in the request falls back to the limits' value, 20000
    // ms by default.
    const int inactivity_ms = request.transfer_timeout_ms.value_or(0) > 0
                                  ? *request.transfer_timeout_ms
                                  : limits.inactivity_ms;
    InterruptibleWait wait;
    // Stays empty if the wait ends before curl reports a result.
    std::optional<CURLcode> result;
    wait.on_poll([&] {
        // Looked at once per poll, so a time-out is noticed up to about one poll interval late.
        if (transfer.since_activity.hasExpired(inactivity_ms)) {
            transfer.stop(NetworkFailure::Timeout, timeout_text());
            wait.quit();
        }
    });
    session->start([&](CURLcode code) {
        result = code;
        wait.quit();
    });

    switch (wait.run(deadline)) {
    case InterruptibleWait::End::Interrupted:
        transfer.stop(NetworkFailure::Interrupted, QStringLiteral("richiesta interrotta."));
        break;
    case InterruptibleWait::End::TimedOut:
        transfer.stop(NetworkFailure::Deadline,
                      QStringLiteral("il servizio non ha completato la risposta entro ") +
                          seconds_text(limits.deadline_ms) + QStringLiteral("."));
        break;
    case InterruptibleWait::End::Quit:
        break;
    }
    // Whatever is still open goes now: no draining after a failure.
    session->stop();

    // Looked at before curl's result, because curl reports a callback's abort only as a write
    // error and knows nothing of the wait's own endings.
    if (transfer.stopped) {
        fail(*transfer.stopped, transfer.stopped_reason);
    } else if (!result) {
        fail(NetworkFailure::Network, describe_curl_error(CURLE_FAILED_INIT));
    } else if (*result != CURLE_OK) {
        // With a final status the server had begun its answer, so a lost connection means a
        // cut-off answer and not a server that never replied.
        const bool answering = transfer.status >= 200;
        // curl refuses one header line longer than its own buffer so.
        if (transfer.status > 0 && !transfer.headers_done && *result == CURLE_OUT_OF_MEMORY)
            fail(NetworkFailure::TooLarge, headers_too_large_text());
        else if (answering && (*result == CURLE_PARTIAL_FILE || *result == CURLE_RECV_ERROR ||
                               *result == CURLE_GOT_NOTHING))
            fail(NetworkFailure::CutOff, cut_off_text());
        else
            fail(NetworkFailure::Network, describe_curl_error(*result));
    } else if (transfer.status < 200 || !transfer.headers_done) {
        // Success from curl is not enough: a final status and the end of its headers must have
        // been seen as well.
        fail(NetworkFailure::Network, describe_curl_error(CURLE_WEIRD_SERVER_REPLY));
    } else {
        outcome.status = transfer.status;
        // Other statuses may carry a Location too, a 201 for one, and that one is not to be
        // followed.
        if (is_redirect(outcome.status))
            answer.location = transfer.location;
    }
    if (outcome.failed) {
        outcome.status = 0;
        outcome.body.clear();
    }
    return answer;
}

HttpResult result_of(NetworkOutcome outcome)
{
    if (outcome.failed)
        return Failure(outcome.failure, std::move(outcome.transport_error));
    return HttpAnswer{outcome.status, std::move(outcome.body)};
}

// body is null for a GET.
HttpResult send_and_wait(HttpSession &session, OutgoingRequest request, const QByteArray *body,
                         const HttpLimits &limits)
{
    // Stays the first URL through all hops, so each target is held against where the request
    // began.
    const QUrl origin = request.url;
    // One deadline for all hops together: a redirect does not start the time afresh.
    const QDeadlineTimer deadline(limits.deadline_ms);
    bool post = body != nullptr;
    for (int redirects = 0;; ++redirects) {
        Answer answer = exchange(session, request, post ? body : nullptr, limits, deadline);
        // A redirect without a Location cannot be followed and goes to the caller as it is.
        if (answer.outcome.failed || answer.location.isEmpty())
            return result_of(std::move(answer.outcome));
        const Result<QUrl, NetworkFailure> target =
            redirect_target(origin, request.url, answer.location);
        if (!target)
            return target.failure();
        // With a limit of 3 there are at most four exchanges: the answer to the fourth fails here
        // if it redirects again. The target is checked first, so a refused one reports its own
        // failure.
        if (redirects == kMaxRedirects)
            return Failure(NetworkFailure::Redirect,
                           QStringLiteral("il servizio ha rimandato la richiesta troppe volte o "
                                          "verso un indirizzo non sicuro."));
        // As browsers do: 307 and 308 repeat the POST, the others ask for a GET.
        const int status = answer.outcome.status;
        // Never set back to true: after a 303 turned a POST into a GET, a later 307 repeats the
        // GET.
        if (status != 307 && status != 308)
            post = false;
        // The caller's headers go along to the new URL unchanged, so the target has to stay within
        // the origin.
        request.url = *target;
    }
}

} // namespace

HttpResult post_and_wait(HttpSession &session, OutgoingRequest request, const QByteArray &body,
                         const HttpLimits &limits)
{
    return send_and_wait(session, std::move(request), &body, limits);
}

HttpResult get_and_wait(HttpSession &session, OutgoingRequest request, const HttpLimits &limits)
{
    return send_and_wait(session, std::move(request), nullptr, limits);
}
