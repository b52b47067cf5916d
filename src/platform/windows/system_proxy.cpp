/*
 * Turns the first usable entry of Qt's system proxy list into a ProxyServer, keeping the list's
 * order; an HTTP or SOCKS 5 entry carries its login along.
 */
#include "platform/system_proxy.h"

#include <QNetworkProxyFactory>

namespace {

std::optional<ProxyServer> ask_system(const QUrl &url)
{
    for (const QNetworkProxy &proxy :
         QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            // A direct entry ends the search, even when proxies follow it.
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
    // An empty list, or one with only unsupported kinds, means a direct connection.
    return std::nullopt;
}

} // namespace

std::optional<ProxyServer> ask_system_proxy(const QUrl &url, QDeadlineTimer)
{
    // Windows answers unbounded.
    return ask_system(url);
}
