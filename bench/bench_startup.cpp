// Start-up time and idle memory under a real X server, beside a floor: a bare
// window with the program's controls (bench_startup_floor). Each start is the
// real program, exec'd in a fresh network namespace with only loopback up
// (so its internet check fails at once and touches no public host), timed
// from right before exec to its first frame handed to the X server, with
// TRADUTTORE_STARTUP_STAMPS=1 for the breakdown of its steps; its resident
// memory is read two seconds after that frame. Runs floor and program
// interleaved, with speech-dispatcher already running (in a private runtime
// folder; the program lists all its voices after the first frame) and with
// none (the program spawns it). The connectivity check is then timed on its
// own against a loopback listener, and the proxy lookup that the program's
// check makes for its public host. Prints figures; asserts nothing.
//   bench_startup [RUNS]     default 10, plus one warm-up run of each
#include "app/connectivity_probe.h"
#include "bench_support.h"
#include "platform/system_proxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kIdleMs = 2000;
constexpr unsigned long kSettleMs = 300;

// The GUI thread's steps in the order it takes them; the floor has a few of
// them. "connectivity" is where the window has the check's outcome.
const char *const kSteps[] = {"libraries",    "application",   "connectivity_start", "icon",
                              "translations", "accessibility", "connectivity",       "window",
                              "shown",        "first_paint",   "first_frame"};
// The check's own thread, beside those, from "connectivity_start".
const char *const kCheckSteps[] = {"connectivity_thread", "connectivity_proxy",
                                   "connectivity_done"};

long long monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// In the child, between fork and exec: a network of loopback only, then the
// exec time through the pipe. Only async-signal-safe calls.
int g_stamp_pipe = -1;
bool g_root_netns = true;

void child_setup()
{
    if (unshare(g_root_netns ? CLONE_NEWNET : (CLONE_NEWUSER | CLONE_NEWNET)) != 0)
        _exit(126);
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, "lo", 3);
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        _exit(126);
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        _exit(126);
    close(s);
    const long long t0 = monotonic_ns();
    if (write(g_stamp_pipe, &t0, sizeof t0) != sizeof t0)
        _exit(127);
    close(g_stamp_pipe);
}

// Whether the child setup can run here: as root, or in a user namespace.
bool netns_works()
{
    for (const bool root : {true, false}) {
        g_root_netns = root;
        const pid_t pid = fork();
        if (pid == 0) {
            int fds[2];
            if (pipe(fds) != 0)
                _exit(1);
            g_stamp_pipe = fds[1];
            child_setup();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
    }
    return false;
}

struct Start {
    bool ok = false;
    QHash<QString, double> ms; // step -> ms after exec
    double rss_mib = -1;
};

Start run_once(const QString &program, const QProcessEnvironment &env)
{
    Start start;
    int fds[2];
    if (pipe(fds) != 0)
        return start;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    g_stamp_pipe = fds[1];
    process.setChildProcessModifier(child_setup);
    process.start();
    close(fds[1]);
    long long t0 = 0;
    const bool stamped = read(fds[0], &t0, sizeof t0) == sizeof t0;
    close(fds[0]);
    if (!stamped || !process.waitForStarted(10000))
        return start;

    QByteArray pending;
    QElapsedTimer limit;
    limit.start();
    while (!start.ms.contains(QStringLiteral("first_frame")) && limit.elapsed() < 30000 &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        pending += process.readAllStandardError();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.startsWith("startup-stamp "))
                continue;
            QString step;
            long long mono = 0;
            for (const QByteArray &field : line.split(' ')) {
                if (field.startsWith("step="))
                    step = QString::fromLatin1(field.mid(5));
                else if (field.startsWith("mono_ns="))
                    mono = field.mid(8).toLongLong();
            }
            start.ms.insert(step, (mono - t0) / 1e6);
        }
    }
    if (start.ms.contains(QStringLiteral("first_frame"))) {
        // Idle after the first frame, as a user would leave it.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < kIdleMs && process.state() == QProcess::Running) {
            process.waitForFinished(int(kIdleMs - idle.elapsed()));
            process.readAllStandardError();
        }
        start.rss_mib = status_kb(process.processId(), "VmRSS:") / 1024.0;
        start.ok = start.rss_mib > 0;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return start;
}

// The speech-dispatcher processes started under our runtime folder: the
// daemon and its output modules, which are not its children once it detached.
QList<qint64> speech_processes(const QString &runtime_dir)
{
    const QByteArray wanted = "XDG_RUNTIME_DIR=" + runtime_dir.toLocal8Bit();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (!exe.startsWith(QLatin1String("/usr/bin/speech-dispatcher")) &&
            !exe.startsWith(QLatin1String("/usr/lib/speech-dispatcher-modules/")))
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(wanted))
            pids.append(pid);
    }
    return pids;
}

void stop_speech_dispatcher(const QString &runtime_dir)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QList<qint64> pids = speech_processes(runtime_dir);
        if (pids.isEmpty())
            return;
        for (qint64 pid : pids)
            ::kill(pid_t(pid), attempt < 20 ? SIGTERM : SIGKILL);
        QThread::msleep(20);
    }
}

bool start_speech_dispatcher(const QProcessEnvironment &env)
{
    // Listing the voices spawns the daemon, which then stays.
    QProcess spd;
    spd.setProcessEnvironment(env);
    spd.setStandardOutputFile(QProcess::nullDevice());
    spd.start(QStringLiteral("spd-say"), {"-L"});
    return spd.waitForFinished(30000) && spd.exitCode() == 0;
}

QList<double> column(const QList<Start> &starts, const QString &step)
{
    QList<double> values;
    for (const Start &s : starts) {
        if (s.ok && s.ms.contains(step))
            values.append(s.ms.value(step));
    }
    return values;
}

QList<double> rss(const QList<Start> &starts)
{
    QList<double> values;
    for (const Start &s : starts) {
        if (s.ok)
            values.append(s.rss_mib);
    }
    return values;
}

double load_average()
{
    double load = -1;
    if (std::FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// The connectivity check alone, as the window runs it, against a listener on
// loopback (connected) and a closed loopback port (refused).
void time_connectivity_check(int runs)
{
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 closed_port = closed.serverPort();
    closed.close();
    for (const auto &[name, port] : {std::pair{"loopback listener", listener.serverPort()},
                                     std::pair{"refused port", closed_port}}) {
        QList<double> times, proxy_times;
        bool reached = false;
        double first_ms = -1;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            reached = TcpConnectivityProbe(QStringLiteral("127.0.0.1"), port).check().ok();
            times.append(timer.nsecsElapsed() / 1e6);
            if (i == 0)
                first_ms = times.first();
            timer.restart();
            // The program's own check names a public host, for which the
            // proxy helper is run; .invalid names no host anywhere.
            (void)system_proxy_for(QUrl(QStringLiteral("https://sito.invalid/")));
            proxy_times.append(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        std::printf("  connectivity check, %-18s %6.2f ms (median of %d, the first %.2f ms; "
                    "reached: %s; proxy helper's lookup alone %.2f ms)\n",
                    name, median(times), runs, first_ms, reached ? "yes" : "no",
                    median(proxy_times));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    if (!netns_works()) {
        std::printf("start-up: skipped, no network namespace can be made here (needs root or "
                    "user namespaces), and the program must not reach a public host\n");
        return 0;
    }
    Xvfb xvfb;
    if (!xvfb.start()) {
        std::printf("start-up: skipped, Xvfb could not be started\n");
        return 0;
    }
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("TRADUTTORE_STARTUP_STAMPS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char *name :
         {"SPEECHD_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_LOAD_TESTABILITY"})
        env.remove(QString::fromLatin1(name));

    const QString floor = QStringLiteral(FLOOR_PROGRAM);
    const QString program = QStringLiteral(PROGRAM);
    const double load_before = load_average();
    struct Case {
        const char *name;
        bool speechd;
        QList<Start> floor, app;
    };
    Case cases[] = {{"speech-dispatcher running", true, {}, {}},
                    {"none running (spawned)", false, {}, {}}};
    for (Case &c : cases) {
        if (c.speechd && !start_speech_dispatcher(env)) {
            std::printf("start-up: speech-dispatcher could not be started\n");
            return 0;
        }
        for (int i = 0; i <= runs; ++i) {
            // Interleaved, so that drift of the machine's speed hits both
            // alike; the first of each is a warm-up and is not counted.
            if (!c.speechd)
                stop_speech_dispatcher(runtime.path());
            QThread::msleep(kSettleMs);
            const Start f = run_once(floor, env);
            if (!c.speechd)
                stop_speech_dispatcher(runtime.path());
            QThread::msleep(kSettleMs);
            const Start a = run_once(program, env);
            if (i == 0)
                continue;
            c.floor.append(f);
            c.app.append(a);
        }
        stop_speech_dispatcher(runtime.path());
    }

    std::printf("start-up under Xvfb, exec to first frame, median of %d (load average %.1f "
                "before, %.1f after):\n",
                runs, load_before, load_average());
    for (const Case &c : cases) {
        const double floor_ms = median(column(c.floor, QStringLiteral("first_frame")));
        const double app_ms = median(column(c.app, QStringLiteral("first_frame")));
        const double floor_rss = median(rss(c.floor));
        const double app_rss = median(rss(c.app));
        std::printf(" %s:\n", c.name);
        std::printf("  first frame: floor %7.1f ms, program %7.1f ms, ratio %.2f (goal <= 1.10)\n",
                    floor_ms, app_ms, app_ms / floor_ms);
        std::printf("  idle RSS 2 s after it: floor %6.1f MiB, program %6.1f MiB, ratio %.2f "
                    "(goal <= %.2f)\n",
                    floor_rss, app_rss, app_rss / floor_rss, c.speechd ? 1.15 : 1.10);
        std::printf("  breakdown, ms after exec (median) and step's own share:\n");
        double previous = 0;
        for (const char *step : kSteps) {
            const QList<double> values = column(c.app, QString::fromLatin1(step));
            if (values.isEmpty())
                continue;
            const double at = median(values);
            const double floor_at = median(column(c.floor, QString::fromLatin1(step)));
            std::printf("    %-20s %7.1f  (+%5.1f)", step, at, at - previous);
            if (floor_at >= 0)
                std::printf("   floor %7.1f", floor_at);
            std::printf("\n");
            previous = at;
        }
        std::printf("  the check's own thread, beside them:\n");
        previous = median(column(c.app, QStringLiteral("connectivity_start")));
        for (const char *step : kCheckSteps) {
            const QList<double> values = column(c.app, QString::fromLatin1(step));
            if (values.isEmpty())
                continue;
            const double at = median(values);
            std::printf("    %-20s %7.1f  (+%5.1f)\n", step, at, at - previous);
            previous = at;
        }
        std::printf("  starts counted: floor %lld, program %lld\n",
                    static_cast<long long>(rss(c.floor).size()),
                    static_cast<long long>(rss(c.app).size()));
    }
    time_connectivity_check(21);
    return 0;
}
