#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

// Whether a TCP connection to name (ASCII, as the resolver takes it) and port
// opens before the deadline, trying each of the name's addresses; the
// connection is closed at once with nothing sent. The name is resolved on a
// thread of its own, as the resolver cannot be interrupted: at the deadline
// the attempt gives up and leaves that thread to finish alone.
bool tcp_connection_opens(const QByteArray &name, quint16 port, const QDeadlineTimer &deadline);
