#include "connectivity_probe.h"

#include "platform/interruptible_wait.h"
#include "platform/startup_stamps.h"

#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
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

std::mutex g_ahead_mutex;
std::future<void> g_ahead;

void wait_for_proxy_settings_read_ahead()
{
    std::lock_guard lock(g_ahead_mutex);
    if (g_ahead.valid())
        g_ahead.get();
}

} // namespace

void TcpConnectivityProbe::read_proxy_settings_ahead()
{
    std::lock_guard lock(g_ahead_mutex);
    if (g_ahead.valid())
        return;
    g_ahead = std::async(std::launch::async, [] {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(QString::fromLatin1(kDefaultHost));
        (void)QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    });
}

QNetworkProxy TcpConnectivityProbe::proxy_for(const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    for (const QNetworkProxy &proxy :
         QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        default:
            break; // caching proxies carry no TCP connection
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

bool TcpConnectivityProbe::reachable()
{
    // The attempt runs on a thread of its own, so the caller's thread handles
    // no event while it waits; the attempt ends by itself at the time-out.
    bool connected = false;
    const std::unique_ptr<QThread> worker(
        QThread::create([this, &connected] { connected = attempt(); }));
    worker->start();
    worker->wait();
    return connected;
}

bool TcpConnectivityProbe::attempt() const
{
    startup_stamp("connectivity_thread");
    wait_for_proxy_settings_read_ahead();
    const QNetworkProxy proxy = proxy_for(m_host);
    startup_stamp("connectivity_proxy");
    QTcpSocket socket;
    socket.setProxy(proxy);
    InterruptibleWait wait;
    const auto settled = [&wait] { wait.quit(); };
    QObject::connect(&socket, &QTcpSocket::connected, wait.context(), settled);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, wait.context(), settled);
    const QDeadlineTimer deadline(m_timeout_ms);
    socket.connectToHost(m_host, proxy.type() == QNetworkProxy::NoProxy ? m_port : kTunnelPort);
    if (socket.state() != QAbstractSocket::UnconnectedState &&
        socket.state() != QAbstractSocket::ConnectedState)
        (void)wait.run(deadline);
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    // Also drops a host lookup still under way.
    socket.abort();
    return connected;
}
