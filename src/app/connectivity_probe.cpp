/*
 * Tells whether the internet can be reached by making one connection attempt, either straight to
 * the host or as a tunnel through the system's proxy. A single deadline is passed down to
 * whichever path is chosen, and a time-out is told apart from other failures. The attempt can also
 * be started early on a background thread: its outcome travels through a promise into a
 * mutex-guarded global future, from which one later call takes it out.
 */
#include "connectivity_probe.h"

#include "platform/background_job.h"
#include "platform/curl_library.h"
#include "platform/http_client.h"
#include "platform/private_descriptors.h"
#include "platform/startup_stamps.h"
#include "platform/system_proxy.h"
#include "platform/tcp_probe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QUrl>
#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

TcpConnectivityProbe::TcpConnectivityProbe(QString host, quint16 port, int timeout_ms)
    : m_host(std::move(host))
    , m_port(port)
    , m_timeout_ms(timeout_ms)
{
}

namespace {

// The name as the resolver and curl take it.
QByteArray ascii_name(const QString &host)
{
    // toAce returns an empty array for a name it cannot encode; the name then goes out as plain
    // UTF-8 instead of being lost.
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host.toUtf8() : ace;
}

// A host in a URL: an IPv6 address goes in brackets.
QByteArray url_host(const QString &host)
{
    const QByteArray name = ascii_name(host);
    // Without brackets the colons of ::1 would run into the port that is appended: [::1]:443.
    return host.contains(u':') ? '[' + name + ']' : name;
}

Failure<NetworkFailure> out_of_time(const QString &host, int timeout_ms)
{
    // Rounds up to whole seconds, from the full allowance and not from what was left: 8000 gives
    // 8, 1500 gives 2 and 300 gives 1 rather than 0.
    return Failure(NetworkFailure::Timeout,
                   QStringLiteral("%1 non ha risposto entro %2 secondi.")
                       .arg(host, QString::number((timeout_ms + 999) / 1000)));
}

Connectivity connect_directly(const QString &host, quint16 port, const QDeadlineTimer &deadline,
                              int timeout_ms)
{
    if (tcp_connection_opens(ascii_name(host), port, deadline))
        return {};
    if (deadline.hasExpired())
        return out_of_time(host, timeout_ms);
    return Failure(NetworkFailure::Network,
                   QStringLiteral("impossibile collegarsi a %1.").arg(host));
}

// Asks the proxy for a tunnel to the host's HTTPS port and closes it once
// open, with nothing sent through it.
Connectivity tunnel_through(const ProxyServer &proxy, const QString &host,
                            const QDeadlineTimer &deadline, int timeout_ms)
{
    const CurlHold hold;
    const CurlLibrary *curl = curl_library();
    CURL *const easy = curl ? curl->easy_init() : nullptr;
    if (!easy)
        return Failure(NetworkFailure::Network,
                       QStringLiteral("impossibile usare libcurl per collegarsi al proxy."));
    // The http scheme keeps curl from starting TLS, while the explicit port still makes the proxy
    // connect to the HTTPS port.
    const QByteArray target = "http://" + url_host(host) + ':' +
                              QByteArray::number(TcpConnectivityProbe::kTunnelPort) + '/';
    // socks5h: the proxy resolves the host, as it does for the requests.
    const QByteArray via = (proxy.kind == ProxyServer::Kind::Http ? "http://" : "socks5h://") +
                           url_host(proxy.host) + ':' + QByteArray::number(proxy.port);
    // At least 1, because curl reads a time-out of 0 as its default or as no limit, not as no time
    // left.
    const long remaining_ms = long(std::max<qint64>(1, deadline.remainingTime()));
    curl->easy_setopt(easy, CURLOPT_URL, target.constData());
    curl->easy_setopt(easy, CURLOPT_PROXY, via.constData());
    const QByteArray user = proxy.user.toUtf8();
    const QByteArray password = proxy.password.toUtf8();
    if (!user.isEmpty()) {
        curl->easy_setopt(easy, CURLOPT_PROXYUSERNAME, user.constData());
        curl->easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.constData());
    }
    // The proxy was chosen already: no_proxy in the environment is not asked again.
    curl->easy_setopt(easy, CURLOPT_NOPROXY, "");
    // For an http URL curl would otherwise hand an HTTP proxy a plain request; this makes it send
    // CONNECT.
    curl->easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl->easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    open_curl_sockets_privately(*curl, easy);
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, remaining_ms);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, remaining_ms);
    // The floor of 1 ms above would still allow an attempt after the deadline, so an expired one
    // becomes a time-out without calling curl.
    const CURLcode code =
        deadline.hasExpired() ? CURLE_OPERATION_TIMEDOUT : curl->easy_perform(easy);
    curl->easy_cleanup(easy);
    if (code == CURLE_OK)
        return {};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return out_of_time(host, timeout_ms);
    return Failure(NetworkFailure::Network,
                   QStringLiteral("il proxy non ha aperto la via per %1: %2")
                       .arg(host, describe_transfer_failure(code)));
}

} // namespace

Connectivity TcpConnectivityProbe::check()
{
    // Started before the proxy lookup, whose time thus comes out of the same allowance: of 8000
    // ms, a lookup of 3000 leaves 5000 for the connection.
    const QDeadlineTimer deadline(m_timeout_ms);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    // Only a proxy loads curl: it costs megabytes at start. The lookup has
    // half the time at most, so that a slow one leaves the connection the rest.
    const std::optional<ProxyServer> proxy =
        system_proxy_for(url, QDeadlineTimer(std::max(1, m_timeout_ms / 2)));
    startup_stamp("connectivity_proxy");
    return proxy ? tunnel_through(*proxy, m_host, deadline, m_timeout_ms)
                 : connect_directly(m_host, m_port, deadline, m_timeout_ms);
}

namespace {

std::mutex g_ahead_mutex;
std::future<Connectivity> g_ahead;

} // namespace

Connectivity no_probe()
{
    return Failure(NetworkFailure::Network, QStringLiteral("nessuna verifica della connessione."));
}

void start_connectivity_check_ahead()
{
    // Held until the future is stored, so two callers at once cannot both start a check.
    std::lock_guard lock(g_ahead_mutex);
    if (g_ahead.valid())
        return;
    startup_stamp("connectivity_start");
    std::shared_ptr<ConnectivityProbe> probe = ConnectivityProbes::make();
    try {
        // A promise cannot be copied, and both callbacks below need the same one, so they share
        // it.
        auto promise = std::make_shared<std::promise<Connectivity>>();
        std::future<Connectivity> ahead = promise->get_future();
        const bool started = background::start(
            [probe, promise] {
                startup_stamp("connectivity_thread");
                Connectivity reached = probe ? probe->check() : no_probe();
                startup_stamp("connectivity_done");
                promise->set_value(std::move(reached));
            },
            [promise](const QString &reason) {
                // A check that failed found nothing.
                try {
                    // If the outcome was already set, set_value throws and the first outcome
                    // stands.
                    promise->set_value(Failure(NetworkFailure::Network, reason));
                } catch (const std::future_error &) {
                }
            });
        if (started)
            g_ahead = std::move(ahead);
    } catch (...) {
        // The window then runs a check of its own.
    }
}

std::optional<Connectivity> take_connectivity_check_ahead()
{
    std::future<Connectivity> ahead;
    {
        std::lock_guard lock(g_ahead_mutex);
        // Moving leaves g_ahead invalid, so an outcome is handed out once and a new check may be
        // started. The wait comes after the lock is released, so it does not hold up other
        // callers.
        ahead = std::move(g_ahead);
    }
    if (!ahead.valid())
        return std::nullopt;
    return ahead.get();
}
