#pragma once

#include "platform/service_seam.h"

#include <QNetworkProxy>
#include <QString>

// One connection attempt that tells whether the internet could be reached.
class ConnectivityProbe {
public:
    virtual ~ConnectivityProbe() = default;
    // Blocks until the attempt succeeds or the system gives up.
    virtual bool reachable() = 0;
};

// The window's probe at start-up.
using ConnectivityProbes = ServiceSeam<ConnectivityProbe>;

// A TCP connection to a public web host, closed at once with nothing sent.
// Where the requests go through a proxy, so does the check: it asks the proxy
// for a tunnel to the host's HTTPS port, as the requests do.
class TcpConnectivityProbe final : public ConnectivityProbe {
public:
    static constexpr const char *kDefaultHost = "www.google.com";
    static constexpr quint16 kDefaultPort = 80;
    // Proxies commonly tunnel nothing but HTTPS.
    static constexpr quint16 kTunnelPort = 443;
    // Covers a resolver falling over to its second server (5 s) and a lost
    // first SYN; a working network answers well within it.
    static constexpr int kDefaultTimeoutMs = 8000;

    explicit TcpConnectivityProbe(QString host = QString::fromLatin1(kDefaultHost),
                                  quint16 port = kDefaultPort, int timeout_ms = kDefaultTimeoutMs);
    // Gives up after the time-out, name resolution included.
    bool reachable() override;

    // The proxy the program's requests to host would take: NoProxy, or an
    // HTTP or SOCKS 5 proxy that can tunnel.
    static QNetworkProxy proxy_for(const QString &host);

    // Reads the desktop's proxy settings on a thread of its own, so that the
    // check, later in start-up, finds them ready: their first reading sets up
    // libproxy (its modules, name-service look-ups), a few milliseconds that
    // then overlap the toolkit's own start. The check waits for it; settings
    // are still read afresh at every look-up.
    static void read_proxy_settings_ahead();

private:
    bool attempt() const;

    QString m_host;
    quint16 m_port;
    int m_timeout_ms;
};
