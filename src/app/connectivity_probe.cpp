#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "connectivity_probe.h"
#include "platform/curl_library.h"
#include "platform/process_exit.h"
#include "platform/startup_stamps.h"
#include "platform/system_proxy.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

TcpConnectivityProbe::TcpConnectivityProbe(QString host, quint16 port, int timeout_ms)
    : m_host(std::move(host))
    , m_port(port)
    , m_timeout_ms(timeout_ms)
{
}

namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;

// Once for the process; never cleaned up, as a resolution left running may
// still use it.
bool sockets_ready()
{
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

void close_socket(Socket socket)
{
    closesocket(socket);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;

bool sockets_ready()
{
    return true;
}

void close_socket(Socket socket)
{
    ::close(socket);
}
#endif

// The name as the resolver and curl take it.
QByteArray ascii_name(const QString &host)
{
    const QByteArray ace = QUrl::toAce(host);
    return ace.isEmpty() ? host.toUtf8() : ace;
}

// A host in a URL: an IPv6 address goes in brackets.
QByteArray url_host(const QString &host)
{
    const QByteArray name = ascii_name(host);
    return host.contains(u':') ? '[' + name + ']' : name;
}

// What a name resolution left to itself shares with the attempt that started
// it: whichever lets go of it last frees it.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    addrinfo *addresses = nullptr;

    Resolution() = default;
    Resolution(const Resolution &) = delete;
    Resolution &operator=(const Resolution &) = delete;
    ~Resolution()
    {
        if (addresses)
            freeaddrinfo(addresses);
    }
};

// Resolves name on a thread of its own, as the resolver cannot be
// interrupted: at the deadline the attempt gives up and leaves that thread
// to finish alone. Null when the name does not resolve in time.
std::shared_ptr<Resolution> resolve(const QByteArray &name, quint16 port,
                                    const QDeadlineTimer &deadline)
{
    auto resolution = std::make_shared<Resolution>();
    try {
        // Held while the thread runs, so that one still running when the
        // program ends counts as abandoned, and one that ended does not.
        auto running = std::make_unique<process_exit::Running>();
        std::thread([resolution, name, port, running = std::move(running)] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *found = nullptr;
            if (getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints,
                            &found) != 0)
                found = nullptr;
            std::lock_guard lock(resolution->mutex);
            resolution->addresses = found;
            resolution->done = true;
            resolution->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return nullptr;
    }
    std::unique_lock lock(resolution->mutex);
    while (!resolution->done) {
        if (resolution->finished.wait_for(lock, deadline.remainingTimeAsDuration()) ==
                std::cv_status::timeout &&
            deadline.hasExpired())
            return nullptr;
    }
    return resolution->addresses ? resolution : nullptr;
}

enum class Attempt { Connected, Failed, OutOfTime };

// Waits for a non-blocking connect to settle.
Attempt wait_connected(Socket socket, const QDeadlineTimer &deadline)
{
    for (;;) {
        const int remaining_ms = int(deadline.remainingTime());
#ifdef _WIN32
        // select, as WSAPoll on older systems does not report a refused connect.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval timeout{remaining_ms / 1000, (remaining_ms % 1000) * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &timeout);
        if (ready == SOCKET_ERROR)
            return Attempt::Failed;
        if (ready > 0 && FD_ISSET(socket, &failed))
            return Attempt::Failed;
#else
        pollfd watched{socket, POLLOUT, 0};
        const int ready = ::poll(&watched, 1, remaining_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Attempt::Failed;
#endif
        if (ready == 0) {
            if (deadline.hasExpired())
                return Attempt::OutOfTime;
            continue;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
            return Attempt::Failed;
        return error == 0 ? Attempt::Connected : Attempt::Failed;
    }
}

// One connection to address, closed at once with nothing sent.
Attempt connect_to(const addrinfo &address, const QDeadlineTimer &deadline)
{
#ifdef _WIN32
    const Socket socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (socket == kNoSocket)
        return Attempt::Failed;
    u_long nonblocking = 1;
    Attempt attempt = Attempt::Failed;
    if (ioctlsocket(socket, FIONBIO, &nonblocking) == 0) {
        if (::connect(socket, address.ai_addr, int(address.ai_addrlen)) == 0)
            attempt = Attempt::Connected;
        else if (WSAGetLastError() == WSAEWOULDBLOCK)
            attempt = wait_connected(socket, deadline);
    }
#else
    // Not inherited by the processes the program starts.
    const Socket socket = ::socket(
        address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (socket == kNoSocket)
        return Attempt::Failed;
    Attempt attempt = Attempt::Failed;
    if (::connect(socket, address.ai_addr, address.ai_addrlen) == 0)
        attempt = Attempt::Connected;
    else if (errno == EINPROGRESS || errno == EINTR)
        attempt = wait_connected(socket, deadline);
#endif
    close_socket(socket);
    return attempt;
}

bool connect_directly(const QString &host, quint16 port, const QDeadlineTimer &deadline)
{
    if (!sockets_ready())
        return false;
    const std::shared_ptr<Resolution> resolution = resolve(ascii_name(host), port, deadline);
    if (!resolution)
        return false;
    // Any of the host's addresses may take the connection.
    for (const addrinfo *address = resolution->addresses; address; address = address->ai_next) {
        switch (connect_to(*address, deadline)) {
        case Attempt::Connected:
            return true;
        case Attempt::OutOfTime:
            return false;
        case Attempt::Failed:
            break;
        }
    }
    return false;
}

// Asks the proxy for a tunnel to the host's HTTPS port and closes it once
// open, with nothing sent through it.
bool tunnel_through(const ProxyServer &proxy, const QString &host, const QDeadlineTimer &deadline)
{
    const CurlHold hold;
    const CurlLibrary *curl = curl_library();
    if (!curl)
        return false;
    CURL *const easy = curl->easy_init();
    if (!easy)
        return false;
    const QByteArray target = "http://" + url_host(host) + ':' +
                              QByteArray::number(TcpConnectivityProbe::kTunnelPort) + '/';
    // socks5h: the proxy resolves the host, as it does for the requests.
    const QByteArray via = (proxy.kind == ProxyServer::Kind::Http ? "http://" : "socks5h://") +
                           url_host(proxy.host) + ':' + QByteArray::number(proxy.port);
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
    curl->easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl->easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, remaining_ms);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, remaining_ms);
    const CURLcode code =
        deadline.hasExpired() ? CURLE_OPERATION_TIMEDOUT : curl->easy_perform(easy);
    curl->easy_cleanup(easy);
    return code == CURLE_OK;
}

} // namespace

bool TcpConnectivityProbe::reachable()
{
    const QDeadlineTimer deadline(m_timeout_ms);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    // Only a proxy loads curl: it costs megabytes at start. The lookup has
    // half the time at most, so that a slow one leaves the connection the rest.
    const std::optional<ProxyServer> proxy =
        system_proxy_for(url, QDeadlineTimer(std::max(1, m_timeout_ms / 2)));
    startup_stamp("connectivity_proxy");
    return proxy ? tunnel_through(*proxy, m_host, deadline)
                 : connect_directly(m_host, m_port, deadline);
}

namespace {

std::mutex g_ahead_mutex;
std::future<bool> g_ahead;

} // namespace

void start_connectivity_check_ahead()
{
    std::lock_guard lock(g_ahead_mutex);
    if (g_ahead.valid())
        return;
    startup_stamp("connectivity_start");
    std::shared_ptr<ConnectivityProbe> probe = ConnectivityProbes::make();
    try {
        g_ahead = std::async(std::launch::async, [probe] {
            startup_stamp("connectivity_thread");
            const bool reached = probe && probe->reachable();
            startup_stamp("connectivity_done");
            return reached;
        });
    } catch (const std::system_error &) {
        // The window then runs a check of its own.
    }
}

std::optional<bool> take_connectivity_check_ahead()
{
    std::future<bool> ahead;
    {
        std::lock_guard lock(g_ahead_mutex);
        ahead = std::move(g_ahead);
    }
    if (!ahead.valid())
        return std::nullopt;
    return ahead.get();
}
