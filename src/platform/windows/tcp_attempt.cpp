/*
 * Tries a single TCP connection to one resolved address within a deadline and reports how it went;
 * the socket is closed again even after success. The connect is started non-blocking, and one that
 * does not finish at once is waited for in a select loop. Winsock has to be running first, which
 * tcp_sockets_ready sees to.
 */
#include "platform/tcp_attempt.h"

#include "resolver.h"

namespace {

// Waits for a non-blocking connect to settle.
TcpAttempt wait_connected(SOCKET socket, const QDeadlineTimer &deadline)
{
    for (;;) {
        const int remaining_ms = int(deadline.remainingTime());
        // select, as WSAPoll on older systems does not report a refused connect.
        fd_set writable, failed;
        // select overwrites both sets with its answer, so they are filled again on each pass.
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        // 2500 ms left becomes 2 s and 500000 µs; 0 ms left makes select a mere look.
        timeval timeout{remaining_ms / 1000, (remaining_ms % 1000) * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &timeout);
        if (ready == SOCKET_ERROR)
            return TcpAttempt::Failed;
        if (ready > 0 && FD_ISSET(socket, &failed))
            return TcpAttempt::Failed;
        // A timeout ends the attempt only if the deadline itself has passed; otherwise the loop
        // goes on with the time left.
        if (ready == 0) {
            if (deadline.hasExpired())
                return TcpAttempt::OutOfTime;
            continue;
        }
        // SO_ERROR holds how the connect ended; 0 means connected.
        int error = 0;
        int size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
            return TcpAttempt::Failed;
        return error == 0 ? TcpAttempt::Connected : TcpAttempt::Failed;
    }
}

} // namespace

bool tcp_sockets_ready()
{
    // Once for the process; never cleaned up, as a resolution left running
    // may still use it.
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

TcpAttempt tcp_connect_once(const addrinfo &address, const QDeadlineTimer &deadline)
{
    const SOCKET socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (socket == INVALID_SOCKET)
        return TcpAttempt::Failed;
    u_long nonblocking = 1;
    TcpAttempt attempt = TcpAttempt::Failed;
    if (ioctlsocket(socket, FIONBIO, &nonblocking) == 0) {
        // WSAEWOULDBLOCK means the connect is under way; another error leaves the attempt Failed.
        if (::connect(socket, address.ai_addr, int(address.ai_addrlen)) == 0)
            attempt = TcpAttempt::Connected;
        else if (WSAGetLastError() == WSAEWOULDBLOCK)
            attempt = wait_connected(socket, deadline);
    }
    closesocket(socket);
    return attempt;
}
