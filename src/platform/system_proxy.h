#pragma once

#include <QDeadlineTimer>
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
// the *_proxy variables), asked in a helper process so that libproxy stays
// out of our memory; on Windows the system's. The first usable answer wins;
// loopback never goes through a proxy. Thread-safe.
// libproxy's lookup has no bound of its own (a PAC file, WPAD): the helper is
// given up on at the deadline or at the program's close, and then, as when it
// is missing or fails, the connection is direct. Windows answers unbounded.
std::optional<ProxyServer> system_proxy_for(const QUrl &url,
                                            QDeadlineTimer deadline = QDeadlineTimer(5000));

// The system's own answer, for an address that is not loopback
// (src/platform/<os>/system_proxy.cpp).
std::optional<ProxyServer> ask_system_proxy(const QUrl &url, QDeadlineTimer deadline);

// Linux: the helper's part of system_proxy_for(): runs program (an absolute
// path, never looked up) for url and takes its answer by the same rules. For
// the tests of helpers that hang, babble or are missing.
std::optional<ProxyServer> proxy_from_helper(const QString &program, const QUrl &url,
                                             QDeadlineTimer deadline);
