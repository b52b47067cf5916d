#pragma once

#include <QDeadlineTimer>

// What each operating system's sockets do for tcp_probe.cpp
// (src/platform/<os>/tcp_attempt.cpp).
struct addrinfo;

enum class TcpAttempt { Connected, Failed, OutOfTime };

// Whatever the system's sockets need before their first use; false when they
// cannot be had.
bool tcp_sockets_ready();

// One connection to address, closed at once with nothing sent.
TcpAttempt tcp_connect_once(const addrinfo &address, const QDeadlineTimer &deadline);
