/*
 * Lists synthesis voices by speaking the text protocol directly: list_speechd_voices finds the
 * address, connects a SsipSocket and sends its commands one at a time through ask(). Each ask()
 * writes the command with send_all, then takes lines from next_line up to the final one, with
 * read_more filling the buffer whenever it holds no complete line. The descriptor is non-blocking,
 * so waiting on it happens in wait_for, and one deadline and one byte budget span all the
 * commands. A module the service refuses is skipped, while a lost connection, a timeout or a
 * malformed reply ends the listing.
 */
#include "speechd_ssip.h"

#include "platform/interruptible_wait.h"
#include "speechd_voice.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libspeechd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Longest single poll, which bounds how late an interruption request is noticed while the socket
// is idle.
constexpr int kPollMs = InterruptibleWait::kDefaultPollMs;
constexpr qsizetype kReadChunk = 64 * 1024;

// Takes over a message allocated by libspeechd: the text is copied and then freed, so the caller
// must not touch the pointer again. Null gives an empty string.
QString take_error(char *text)
{
    const QString message = QString::fromUtf8(text ? text : "").trimmed();
    std::free(text);
    return message;
}

Failure<SpeechFailure> unreachable(const QString &why)
{
    return Failure(SpeechFailure::Unreachable,
                   QStringLiteral("impossibile collegarsi a speech-dispatcher (%1)").arg(why));
}

Failure<SpeechFailure> bad_answer(const QString &why)
{
    return Failure(SpeechFailure::Engine,
                   QStringLiteral("speech-dispatcher ha risposto in modo non valido: %1").arg(why));
}

// One conversation with the service: commands written whole, replies read
// line by line within the limits.
class SsipSocket {
public:
    // The deadline starts running here, not at the connection, so time spent spawning the service
    // in between counts against it.
    explicit SsipSocket(const SsipLimits &limits)
        : m_limits(limits)
        , m_deadline(limits.deadline)
    {
    }
    ~SsipSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SsipSocket(const SsipSocket &) = delete;
    SsipSocket &operator=(const SsipSocket &) = delete;

    // Empty on success, else why not (in Italian).
    QString connect_to(const SPDConnectionAddress &address)
    {
        if (address.method == SPD_METHOD_UNIX_SOCKET) {
            const char *path = address.unix_socket_name ? address.unix_socket_name : "";
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            // The address starts zeroed and the path must be shorter than the field, so the copy
            // below always leaves a terminating zero. On Linux the field has 108 bytes: a path of
            // 107 fits, one of 108 is refused.
            if (std::strlen(path) == 0 || std::strlen(path) >= sizeof where.sun_path)
                return QStringLiteral("percorso del socket non valido");
            std::memcpy(where.sun_path, path, std::strlen(path));
            return connect_socket(AF_UNIX, reinterpret_cast<const sockaddr *>(&where),
                                  socklen_t(sizeof where), QString::fromLocal8Bit(path));
        }
        if (address.method != SPD_METHOD_INET_SOCKET)
            return QStringLiteral("metodo di collegamento non supportato");
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const QByteArray port = QByteArray::number(address.inet_socket_port);
        const char *host = address.inet_socket_host ? address.inet_socket_host : "127.0.0.1";
        if (getaddrinfo(host, port.constData(), &hints, &found) != 0 || !found)
            return QStringLiteral("indirizzo %1 non trovato").arg(QString::fromLocal8Bit(host));
        // A host may resolve to several addresses, IPv4 and IPv6. They are tried in order up to
        // the first that connects; when none does, the reason for the last one is returned.
        QString why;
        for (addrinfo *a = found; a; a = a->ai_next) {
            why = connect_socket(a->ai_family, a->ai_addr, a->ai_addrlen,
                                 QStringLiteral("%1:%2").arg(QString::fromLocal8Bit(host),
                                                             QString::fromLatin1(port)));
            if (why.isEmpty())
                break;
        }
        freeaddrinfo(found);
        return why;
    }

    // Sends one command and reads its reply: each line of data before the
    // last goes to on_line (without its code). Fails on a reply that is not
    // a success, or on anything that is not the protocol.
    SpeechResult<void> ask(const QByteArray &command,
                           const std::function<void(QByteArrayView)> &on_line = {})
    {
        if (SpeechResult<void> sent = send_all(command + "\r\n"); !sent)
            return sent;
        for (;;) {
            SpeechResult<QByteArrayView> line = next_line();
            if (!line)
                return line.failure();
            const QByteArrayView text = *line;
            // Three digits, then '-' for a line with more to follow or a space for the last one:
            // "249-Alice" carries the data "Alice", while "249 OK" ends the reply.
            const bool shaped = text.size() >= 4 &&
                                std::all_of(text.begin(), text.begin() + 3,
                                            [](char c) { return c >= '0' && c <= '9'; }) &&
                                (text[3] == '-' || text[3] == ' ');
            if (!shaped)
                return bad_answer(QStringLiteral("una riga non è del protocollo"));
            const QByteArrayView data = text.sliced(4);
            if (text[3] == '-') {
                // The view points into the read buffer, which the next line may move, so a
                // callback must copy whatever it keeps.
                if (on_line)
                    on_line(data);
                continue;
            }
            // Only the last line decides the outcome: a code starting with 2 is a success, any
            // other a refusal. The reply has been read to its end by then, so the conversation can
            // go on with another command after a refusal. The quoted text is cut to 80 bytes.
            if (text[0] != '2')
                return Failure(
                    SpeechFailure::Refused,
                    QStringLiteral("speech-dispatcher ha rifiutato la richiesta (%1)")
                        .arg(QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 80)))));
            return {};
        }
    }

private:
    QString connect_socket(int family, const sockaddr *where, socklen_t size, const QString &name)
    {
        // A second attempt, for the next address or after a spawn, reuses this object, so the
        // previous descriptor is closed first or it would leak.
        if (m_fd >= 0)
            ::close(m_fd);
        // Non-blocking, so that connect, send and recv return at once and the waiting is left to
        // wait_for, where the deadline and interruptions are seen. Close-on-exec keeps the
        // descriptor out of programs this process starts.
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0)
            return QStringLiteral("socket non disponibile");
        if (::connect(m_fd, where, size) == 0)
            return {};
        if (errno != EINPROGRESS && errno != EAGAIN)
            return QStringLiteral("nessun servizio risponde su %1").arg(name);
        if (!wait_for(POLLOUT))
            return QStringLiteral("%1 non ha accettato il collegamento in tempo").arg(name);
        // Becoming writable only means that the attempt is over. SO_ERROR tells whether it
        // succeeded: a refused connection also wakes the poll.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return QStringLiteral("nessun servizio risponde su %1").arg(name);
        return {};
    }

    // Waits for the socket, a poll at a time, until the deadline or an
    // interruption; false when it did not become ready.
    bool wait_for(short events)
    {
        while (!m_deadline.hasExpired() && !interrupted()) {
            pollfd p{m_fd, events, 0};
            // The last poll is shortened to the time left, so the wait does not overrun the
            // deadline by a whole slice.
            const int ms = int(std::min<qint64>(kPollMs, m_deadline.remainingTime()));
            const int ready = ::poll(&p, 1, ms);
            // An error or a hang-up counts as ready too; the send, recv or getsockopt that follows
            // reports it.
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    static bool interrupted() { return QThread::currentThread()->isInterruptionRequested(); }

    // Why a wait ended without the socket being ready.
    Failure<SpeechFailure> stopped() const
    {
        // Asked first, so a wait that was both interrupted and out of time is reported as
        // interrupted.
        if (interrupted())
            return Failure(SpeechFailure::Interrupted,
                           QStringLiteral("elenco delle voci interrotto"));
        // Milliseconds are rounded up to whole seconds: 15000 gives 15, 1500 gives 2, and a short
        // limit never reads as 0.
        return Failure(SpeechFailure::TimedOut,
                       QStringLiteral("speech-dispatcher non ha elencato le voci entro %1 secondi")
                           .arg((m_limits.deadline.count() + 999) / 1000));
    }

    SpeechResult<void> send_all(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE would end the process by default.
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                // The kernel may take only part of the bytes, so the next round goes on from where
                // this one stopped.
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!wait_for(POLLOUT))
                    return stopped();
                continue;
            }
            return Failure(SpeechFailure::Unreachable,
                           QStringLiteral("il collegamento con speech-dispatcher si è chiuso"));
        }
        return {};
    }

    // The next line, without its line end; valid until the next call.
    SpeechResult<QByteArrayView> next_line()
    {
        for (;;) {
            // Lines are served from the buffer while it holds complete ones. m_start moves past
            // each of them without shifting any bytes, so thousands of short lines do not cost a
            // copy each.
            const qsizetype end = m_buffer.indexOf('\n', m_start);
            if (end >= 0) {
                if (end - m_start > m_limits.max_line_bytes)
                    return bad_answer(QStringLiteral("una riga è troppo lunga"));
                QByteArrayView line(m_buffer.constData() + m_start, end - m_start);
                m_start = end + 1;
                if (line.endsWith('\r'))
                    line.chop(1);
                return line;
            }
            // Without this check a service that never sends a line end could grow the buffer up to
            // the whole byte budget.
            if (m_buffer.size() - m_start > m_limits.max_line_bytes)
                return bad_answer(QStringLiteral("una riga è troppo lunga"));
            // The lines already read go, at most once a read.
            m_buffer.remove(0, std::exchange(m_start, 0));
            if (SpeechResult<void> more = read_more(); !more)
                return more.failure();
        }
    }

    SpeechResult<void> read_more()
    {
        for (;;) {
            // m_read is not reset between commands, so the budget covers all the replies read on
            // this object. The error comes only when more data is needed after the budget is used
            // up.
            const qint64 room = m_limits.max_bytes - m_read;
            if (room <= 0)
                return bad_answer(QStringLiteral("l'elenco supera %1 MiB")
                                      .arg(m_limits.max_bytes / (1024 * 1024)));
            const qsizetype at = m_buffer.size();
            const qsizetype want = qsizetype(std::min<qint64>(kReadChunk, room));
            // Room is made for a full read, then the buffer is cut back to what arrived. On an
            // error n is -1 and the size returns to what it was, so no filler bytes are taken for
            // data.
            m_buffer.resize(at + want);
            const ssize_t n = ::recv(m_fd, m_buffer.data() + at, size_t(want), 0);
            m_buffer.resize(at + std::max<ssize_t>(n, 0));
            if (n > 0) {
                m_read += n;
                return {};
            }
            // The peer closed while a reply was still awaited, so even a partial line left in the
            // buffer is dropped as incomplete.
            if (n == 0)
                return Failure(SpeechFailure::Unreachable,
                               QStringLiteral("speech-dispatcher ha chiuso il collegamento prima "
                                              "della fine della risposta"));
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return Failure(
                    SpeechFailure::Unreachable,
                    QStringLiteral("il collegamento con speech-dispatcher si è interrotto"));
            if (!wait_for(POLLIN))
                return stopped();
        }
    }

    SsipLimits m_limits;
    QDeadlineTimer m_deadline;
    int m_fd = -1;
    QByteArray m_buffer;
    qsizetype m_start = 0; // of the first line not yet returned
    qint64 m_read = 0;
};

// A module name goes back into a command: one that could end it is refused.
bool sendable(QByteArrayView name)
{
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '\r' || c == '\n' || c == '\0';
    });
}

} // namespace

SpeechResult<QList<SpeechdModuleVoices>> list_speechd_voices(const QString &module,
                                                             const SsipLimits &limits)
{
    // libspeechd allocates both the address and the error text, and both are freed here on each
    // path.
    char *error = nullptr;
    SPDConnectionAddress *address = spd_get_default_address(&error);
    if (!address)
        return unreachable(take_error(error));
    std::free(error);
    SsipSocket socket(limits);
    QString why = socket.connect_to(*address);
    if (!why.isEmpty()) {
        // Nothing there: libspeechd spawns the service as it always would,
        // and the listing connects again.
        error = nullptr;
        // The 1 asks libspeechd to start the service if it is not running. The connection it
        // returns is closed at once, since the voices are read over the socket above.
        if (SPDConnection *spawned =
                spd_open2("traduttore", "voices", nullptr, SPD_MODE_SINGLE, address, 1, &error)) {
            spd_close(spawned);
            why = socket.connect_to(*address);
        } else {
            // take_error frees the text, and the exchange leaves null behind, so the free below
            // does not release it twice.
            why = take_error(std::exchange(error, nullptr));
        }
        std::free(error);
    }
    SPDConnectionAddress__free(address);
    if (!why.isEmpty())
        return unreachable(why);

    QList<QByteArray> modules;
    if (module.isEmpty()) {
        SpeechResult<void> listed = socket.ask("LIST OUTPUT_MODULES", [&](QByteArrayView name) {
            modules.append(name.toByteArray());
        });
        if (!listed)
            return listed.failure();
    } else {
        // A module named by the caller skips the listing of modules. If the service refuses it, or
        // its name cannot be sent, the result is a successful empty list.
        modules.append(module.toUtf8());
    }

    QList<SpeechdModuleVoices> all;
    for (const QByteArray &name : std::as_const(modules)) {
        if (!sendable(name))
            continue;
        // The choice holds for this connection and decides whose voices the next command lists, so
        // the two must stay in this order on the same socket.
        const SpeechResult<void> chosen = socket.ask("SET SELF OUTPUT_MODULE " + name);
        if (!chosen) {
            if (chosen.kind() == SpeechFailure::Refused)
                continue;
            return chosen.failure();
        }
        SpeechdModuleVoices listing{QString::fromUtf8(name), {}};
        const SpeechResult<void> voices =
            socket.ask("LIST SYNTHESIS_VOICES", [&](QByteArrayView line) {
                if (std::optional<VoiceInfo> voice = parse_speechd_voice_line(listing.module, line))
                    listing.voices.append(std::move(*voice));
            });
        if (!voices) {
            if (voices.kind() == SpeechFailure::Refused)
                continue;
            return voices.failure();
        }
        all.append(std::move(listing));
    }
    return all;
}
