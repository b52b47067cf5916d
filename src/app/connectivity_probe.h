#pragma once

#include "platform/network_failure.h"
#include "platform/result.h"
#include "platform/service_seam.h"

#include <QString>
#include <optional>

// The internet was reached, or why not (an Italian text without a prefix).
using Connectivity = Result<void, NetworkFailure>;

// One connection attempt that tells whether the internet could be reached.
class ConnectivityProbe {
public:
    virtual ~ConnectivityProbe() = default;
    // Blocks until the attempt succeeds or the system gives up.
    virtual Connectivity check() = 0;
};

// The outcome when no probe is installed: not reached.
Connectivity no_probe();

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
    // Gives up after the time-out, name resolution included (a Timeout).
    // Handles no event of the calling thread while it waits.
    Connectivity check() override;

private:
    QString m_host;
    quint16 m_port;
    int m_timeout_ms;
};

// Starts the check of the installed probe on a thread of its own, so that it
// overlaps the rest of the toolkit's start; the window's check then takes its
// outcome. Changes nothing while an outcome started ahead waits to be taken.
void start_connectivity_check_ahead();

// The outcome of the check started ahead, waiting for it to end; empty when
// none was started or its outcome was already taken.
std::optional<Connectivity> take_connectivity_check_ahead();
