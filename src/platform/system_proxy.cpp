/*
 * Answers "direct" for loopback hosts and hands other addresses, with the deadline, to the
 * system's own lookup.
 */
#include "system_proxy.h"

namespace {

bool is_loopback(const QUrl &url)
{
    const QString host = url.host();
    return host == u"localhost" || host.startsWith(u"127.") || host == u"::1";
}

} // namespace

std::optional<ProxyServer> system_proxy_for(const QUrl &url, QDeadlineTimer deadline)
{
    if (is_loopback(url))
        return std::nullopt;
    return ask_system_proxy(url, deadline);
}
