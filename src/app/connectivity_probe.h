#pragma once

#include <QString>

// One connection attempt that tells whether the internet could be reached.
class ConnectivityProbe {
public:
    virtual ~ConnectivityProbe() = default;
    // Blocks until the attempt succeeds or the system gives up.
    virtual bool reachable() = 0;
};

// A TCP connection to a public web host, closed at once with nothing sent.
class TcpConnectivityProbe final : public ConnectivityProbe {
public:
    static constexpr const char *kDefaultHost = "www.google.com";
    static constexpr quint16 kDefaultPort = 80;

    explicit TcpConnectivityProbe(QString host = QString::fromLatin1(kDefaultHost),
                                  quint16 port = kDefaultPort);
    bool reachable() override;

private:
    QString m_host;
    quint16 m_port;
};
