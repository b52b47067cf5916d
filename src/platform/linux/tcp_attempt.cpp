/*
 * Tries one TCP connection to one address within a deadline and closes the socket whatever comes
 * of it: the caller learns only the outcome. A non-blocking connect() settles at once or is waited
 * for with poll().
 */
#include "platform/tcp_attempt.h"

#include "resolver.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits for a non-blocking connect to settle.
TcpAttempt wait_connected(int socket, const QDeadlineTimer &deadline)
{
    for (;;) {
        // A deadline that never expires gives -1, which poll() takes as no limit.
        const int remaining_ms = int(deadline.remainingTime());
        pollfd watched{socket, POLLOUT, 0};
        const int ready = ::poll(&watched, 1, remaining_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return TcpAttempt::Failed;
        if (ready == 0) {
            if (deadline.hasExpired())
                return TcpAttempt::OutOfTime;
            continue;
        }
        int error = 0;
        socklen_t size = sizeof error;
        // Writable means only that the connect has ended; SO_ERROR tells how, 0 for success.
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return TcpAttempt::Failed;
        return error == 0 ? TcpAttempt::Connected : TcpAttempt::Failed;
    }
}

} // namespace

bool tcp_sockets_ready()
{
    return true;
}

TcpAttempt tcp_connect_once(const addrinfo &address, const QDeadlineTimer &deadline)
{
    // Not inherited by the processes the program starts.
    const int socket = ::socket(
        address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (socket < 0)
        return TcpAttempt::Failed;
    TcpAttempt attempt = TcpAttempt::Failed;
    // A signal that interrupts connect() does not cancel it, so EINTR is waited for like
    // EINPROGRESS.
    if (::connect(socket, address.ai_addr, address.ai_addrlen) == 0)
        attempt = TcpAttempt::Connected;
    else if (errno == EINPROGRESS || errno == EINTR)
        attempt = wait_connected(socket, deadline);
    ::close(socket);
    return attempt;
}
