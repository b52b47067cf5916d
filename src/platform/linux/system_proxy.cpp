#include "platform/system_proxy.h"

#include "platform/process_exit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What is read of a helper's answer at most (a few URLs make one), so that a
// broken helper cannot grow our memory.
constexpr qsizetype kAnswerCap = 64 * 1024;
// How often a wait for the helper looks whether the program is closing.
constexpr int kSliceMs = 50;

std::optional<ProxyServer> parse(const QUrl &proxy)
{
    const QString scheme = proxy.scheme();
    ProxyServer server;
    if (scheme == u"http")
        server.kind = ProxyServer::Kind::Http;
    else if (scheme == u"socks" || scheme == u"socks5")
        server.kind = ProxyServer::Kind::Socks5;
    else
        return std::nullopt;
    server.host = proxy.host(QUrl::EncodeUnicode);
    const int default_port = server.kind == ProxyServer::Kind::Http ? 8080 : 1080;
    server.port = quint16(proxy.port(default_port));
    server.user = proxy.userName(QUrl::FullyDecoded);
    server.password = proxy.password(QUrl::FullyDecoded);
    if (server.host.isEmpty())
        return std::nullopt;
    return server;
}

// The first usable answer; "direct://" before it means a direct connection.
std::optional<ProxyServer> choose(const QList<QByteArray> &answers)
{
    for (const QByteArray &answer : answers) {
        const QUrl proxy(QString::fromUtf8(answer));
        if (proxy.scheme() == u"direct")
            return std::nullopt;
        if (std::optional<ProxyServer> server = parse(proxy))
            return server;
    }
    return std::nullopt;
}

// The lines before the end mark, or nothing while it has not come.
std::optional<QList<QByteArray>> complete_answer(const QByteArray &read)
{
    if (read.startsWith(".\n"))
        return QList<QByteArray>();
    const qsizetype end = read.indexOf("\n.\n");
    if (end < 0)
        return std::nullopt;
    return read.left(end).split('\n');
}

struct Helper {
    pid_t pid = -1;
    int output = -1; // its standard output
    int error = 0;   // why it could not be started
};

Helper start_helper(const QByteArray &program, const QByteArray &url)
{
    int ends[2];
    // Close-on-exec: no other child of ours (the speech service that
    // libspeechd starts) may keep the helper's output open.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return Helper{-1, -1, errno};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its output first: the pipe may have taken a standard descriptor.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours, whoever opened it and however.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Whatever the calling thread blocks or ignores, the helper starts clean,
    // and ends at a write once we have stopped reading.
    sigset_t signal_set;
    sigemptyset(&signal_set);
    posix_spawnattr_setsigmask(&attributes, &signal_set);
    sigaddset(&signal_set, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signal_set);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char *const arguments[] = {const_cast<char *>(program.constData()),
                               const_cast<char *>(url.constData()), nullptr};
    Helper helper;
    helper.error =
        posix_spawn(&helper.pid, program.constData(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (helper.error != 0) {
        close(ends[0]);
        helper.pid = -1;
        return helper;
    }
    helper.output = ends[0];
    return helper;
}

// Its answer as far as it came: until the end mark, its end, the cap, the
// deadline or the program's close.
QByteArray read_answer(int output, const QDeadlineTimer &deadline)
{
    QByteArray read;
    char chunk[4096];
    while (read.size() <= kAnswerCap && !complete_answer(read) && !deadline.hasExpired() &&
           !process_exit::shutting_down()) {
        const qint64 left = deadline.remainingTime();
        pollfd waiting{output, POLLIN, 0};
        const int ready =
            poll(&waiting, 1, left < 0 ? kSliceMs : int(std::min<qint64>(left, kSliceMs)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read.append(chunk, got);
    }
    return read;
}

void warn_once(const QString &program, int error)
{
    static std::atomic_flag warned;
    if (!warned.test_and_set())
        qWarning("traduttore: impossibile avviare %s (%s): connessioni senza proxy",
                 qPrintable(program), qPrintable(qt_error_string(error)));
}

// Beside the program, in its private folder; never from PATH or the
// working folder.
QString helper_path()
{
    static const QString path = [] {
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
        if (length <= 0 || length == ssize_t(sizeof self))
            return QString();
        const QString folder = QFileInfo(QFile::decodeName(QByteArray(self, length))).path();
        return QDir::cleanPath(folder + u'/' + QStringLiteral(TRADUTTORE_PROXY_HELPER_RELDIR) +
                               u'/' + QStringLiteral(TRADUTTORE_PROXY_HELPER));
    }();
    return path;
}

} // namespace

std::optional<ProxyServer> proxy_from_helper(const QString &program, const QUrl &url,
                                             QDeadlineTimer deadline)
{
    // Only the origin: the path and query may hold the user's text (a
    // translation asked by GET), and a command line is readable by every user.
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    origin.setPath(QStringLiteral("/"));
    const Helper helper = program.startsWith(u'/')
                              ? start_helper(QFile::encodeName(program), origin.toEncoded())
                              : Helper{-1, -1, ENOENT};
    if (helper.pid < 0) {
        warn_once(program, helper.error);
        return std::nullopt;
    }
    const QByteArray read = read_answer(helper.output, deadline);
    close(helper.output);
    // After the end mark all that is left of it is its exit; short of the
    // mark it has failed or is given up on. Ended either way, and reaped.
    kill(helper.pid, SIGKILL);
    while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    const std::optional<QList<QByteArray>> answers = complete_answer(read);
    return answers ? choose(*answers) : std::nullopt;
}

std::optional<ProxyServer> ask_system_proxy(const QUrl &url, QDeadlineTimer deadline)
{
    return proxy_from_helper(helper_path(), url, deadline);
}
