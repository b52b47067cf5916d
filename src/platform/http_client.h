#pragma once

#include "network_failure.h"
#include "result.h"
#include "system_proxy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Bounds every exchange with a service keeps. No real answer comes near them:
// they stop a hostile or broken server from holding a request or memory.
struct HttpLimits {
    static constexpr qint64 kDefaultMaxBodyBytes = 1024 * 1024;
    static constexpr int kDefaultInactivityMs = 20000;
    static constexpr int kDefaultDeadlineMs = 120000;

    qint64 max_body_bytes = kDefaultMaxBodyBytes; // the answer's body, any status
    // No byte flowing this long ends the request; a request with a transfer
    // time-out of its own keeps that one.
    int inactivity_ms = kDefaultInactivityMs;
    int deadline_ms = kDefaultDeadlineMs; // the whole exchange, upload included
};

// A whole HTTP answer, of any status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

// The answer, or what kept it from coming, with an Italian message.
using HttpResult = Result<HttpAnswer, NetworkFailure>;

// What a client sends: the helper adds the method, the body and the headers
// every request carries.
struct OutgoingRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers; // sent in this order
    // No byte flowing this long ends the request, in place of the limits'
    // inactivity time.
    std::optional<int> transfer_timeout_ms;
};

// How a session finds the proxy for a URL: the desktop's (system_proxy_for())
// unless a test says otherwise.
using ProxyLookup = std::function<std::optional<ProxyServer>(const QUrl &)>;

// The connections a client keeps between its requests, so that all chunks of
// a job share one. Made at the first request, on its thread; a request from
// another thread gets a connection of its own for that one exchange. The
// proxy is looked up once per origin for the session's connections, and that
// answer (a failed lookup meaning a direct connection) kept with them: a
// lookup that hangs costs its bound once a job, not once a request.
class HttpSession {
public:
    explicit HttpSession(ProxyLookup lookup = {});
    ~HttpSession();
    HttpSession(const HttpSession &) = delete;
    HttpSession &operator=(const HttpSession &) = delete;

    // The helper's own (http_client.cpp): the curl handles.
    class Connections;
    // This thread's connections, made at the first call; null on any other
    // thread than the first caller's.
    Connections *connections();

    const ProxyLookup &proxy_lookup() const { return m_lookup; }

private:
    ProxyLookup m_lookup;
    std::unique_ptr<Connections> m_connections;
};

// The Italian text for an exchange that libcurl ended with curl_code (a
// CURLcode) before a whole answer came; curl's own texts are English and may
// quote the URL.
QString describe_transfer_failure(int curl_code);

// POSTs and waits in a local event loop on the calling thread, through
// libcurl: whatever the answer's framing (a length, chunks, the connection's
// close, HTTP/2), no more than the cap is ever held, and a failed answer's
// connection is closed at once. Only an uncoded body is asked for; a coded one
// is a failure. The proxy is the desktop's for the URL (system_proxy_for()).
// The session keeps the connections for the next request.
// Redirects are followed only within the request's origin (scheme, host and
// port), a relative Location resolved against the request: 307 and 308 repeat
// the POST, the others go on as a GET. Returns early, aborting the request,
// once the thread's interruption is requested.
HttpResult post_and_wait(HttpSession &session, OutgoingRequest request, const QByteArray &body,
                         const HttpLimits &limits = {});

// The same for a GET: every redirect followed goes on as a GET.
HttpResult get_and_wait(HttpSession &session, OutgoingRequest request,
                        const HttpLimits &limits = {});
