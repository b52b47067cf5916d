#include "system_proxy.h"

#include <mutex>

#ifdef Q_OS_WIN
#include <QNetworkProxyFactory>
#else
#include <proxy.h>
#endif

namespace {

bool is_loopback(const QUrl &url)
{
    const QString host = url.host();
    return host == u"localhost" || host.startsWith(u"127.") || host == u"::1";
}

#ifdef Q_OS_WIN

std::optional<ProxyServer> ask_system(const QUrl &url)
{
    for (const QNetworkProxy &proxy :
         QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return std::nullopt;
        case QNetworkProxy::HttpProxy:
            return ProxyServer{ProxyServer::Kind::Http, proxy.hostName(), proxy.port(),
                               proxy.user(), proxy.password()};
        case QNetworkProxy::Socks5Proxy:
            return ProxyServer{ProxyServer::Kind::Socks5, proxy.hostName(), proxy.port(),
                               proxy.user(), proxy.password()};
        default:
            break; // caching proxies carry no TCP connection
        }
    }
    return std::nullopt;
}

#else

// One factory for the process, as its set-up is the costly part; libproxy
// asks it one question at a time.
std::mutex g_factory_mutex;

pxProxyFactory *factory()
{
    static pxProxyFactory *const made = px_proxy_factory_new();
    return made;
}

std::optional<ProxyServer> parse(const QUrl &proxy)
{
    const QString scheme = proxy.scheme();
    ProxyServer server;
    if (scheme == u"http")
        server.kind = ProxyServer::Kind::Http;
    else if (scheme == u"socks" || scheme == u"socks5")
        server.kind = ProxyServer::Kind::Socks5;
    else
        return std::nullopt;
    server.host = proxy.host(QUrl::EncodeUnicode);
    const int default_port = server.kind == ProxyServer::Kind::Http ? 8080 : 1080;
    server.port = quint16(proxy.port(default_port));
    server.user = proxy.userName(QUrl::FullyDecoded);
    server.password = proxy.password(QUrl::FullyDecoded);
    if (server.host.isEmpty())
        return std::nullopt;
    return server;
}

std::optional<ProxyServer> ask_system(const QUrl &url)
{
    std::lock_guard lock(g_factory_mutex);
    pxProxyFactory *const reader = factory();
    if (!reader)
        return std::nullopt;
    char **answers = px_proxy_factory_get_proxies(reader, url.toEncoded().constData());
    if (!answers)
        return std::nullopt;
    std::optional<ProxyServer> chosen;
    bool decided = false;
    for (char **answer = answers; *answer && !decided; ++answer) {
        const QUrl proxy(QString::fromUtf8(*answer));
        if (proxy.scheme() == u"direct") {
            decided = true;
        } else if (std::optional<ProxyServer> server = parse(proxy)) {
            chosen = std::move(server);
            decided = true;
        }
    }
    px_proxy_factory_free_proxies(answers);
    return chosen;
}

#endif

} // namespace

std::optional<ProxyServer> system_proxy_for(const QUrl &url)
{
    if (is_loopback(url))
        return std::nullopt;
    return ask_system(url);
}
