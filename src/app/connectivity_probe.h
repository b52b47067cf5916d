#pragma once

#include "platform/connectivity_probe.h"

#include <QString>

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
