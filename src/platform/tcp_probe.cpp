#include "tcp_probe.h"

#include "background_job.h"
#include "resolver.h"
#include "tcp_attempt.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What a name resolution left to itself shares with the attempt that started
// it: whichever lets go of it last frees it.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    addrinfo *addresses = nullptr;

    Resolution() = default;
    Resolution(const Resolution &) = delete;
    Resolution &operator=(const Resolution &) = delete;
    ~Resolution()
    {
        if (addresses)
            freeaddrinfo(addresses);
    }
};

// Resolves name on a thread of its own, as the resolver cannot be
// interrupted: at the deadline the attempt gives up and leaves that thread
// to finish alone. Null when the name does not resolve in time.
std::shared_ptr<Resolution> resolve(const QByteArray &name, quint16 port,
                                    const QDeadlineTimer &deadline)
{
    auto resolution = std::make_shared<Resolution>();
    // Counted with the way out while it runs, so that one still running when
    // the program ends counts as abandoned, and one that ended does not.
    const bool started = background::start([resolution, name, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found) !=
            0)
            found = nullptr;
        std::lock_guard lock(resolution->mutex);
        resolution->addresses = found;
        resolution->done = true;
        resolution->finished.notify_all();
    });
    if (!started)
        return nullptr;
    std::unique_lock lock(resolution->mutex);
    while (!resolution->done) {
        if (resolution->finished.wait_for(lock, deadline.remainingTimeAsDuration()) ==
                std::cv_status::timeout &&
            deadline.hasExpired())
            return nullptr;
    }
    return resolution->addresses ? resolution : nullptr;
}

} // namespace

bool tcp_connection_opens(const QByteArray &name, quint16 port, const QDeadlineTimer &deadline)
{
    if (!tcp_sockets_ready())
        return false;
    const std::shared_ptr<Resolution> resolution = resolve(name, port, deadline);
    if (!resolution)
        return false;
    // Any of the host's addresses may take the connection.
    for (const addrinfo *address = resolution->addresses; address; address = address->ai_next) {
        switch (tcp_connect_once(*address, deadline)) {
        case TcpAttempt::Connected:
            return true;
        case TcpAttempt::OutOfTime:
            return false;
        case TcpAttempt::Failed:
            break;
        }
    }
    return false;
}
