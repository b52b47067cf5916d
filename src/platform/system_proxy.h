#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// A proxy that can carry a TCP connection to the service: an HTTP proxy
// (asked for a tunnel) or a SOCKS 5 one.
struct ProxyServer {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    QString host;
    quint16 port = 0;
    // For a proxy that asks who is calling; never shown or logged.
    QString user;
    QString password;

    friend bool operator==(const ProxyServer &, const ProxyServer &) = default;
};

// The proxy the desktop's settings give for url, or none for a direct
// connection: on Linux libproxy's answer (the desktop's settings, a PAC file,
// the *_proxy variables), on Windows the system's. The first usable answer
// wins; loopback never goes through a proxy. Thread-safe.
std::optional<ProxyServer> system_proxy_for(const QUrl &url);
