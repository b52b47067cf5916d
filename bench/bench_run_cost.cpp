// What a run costs beside the floor (bench_startup_floor, a bare window with
// the program's controls), with speech-dispatcher running in a private
// runtime folder:
//  - the voice listing's own CPU time, in this process: the engine's listing
//    and the dialog's prepared list, beside libspeechd's own listing of the
//    same voices;
//  - the CPU time of the first 10 s after exec, program and floor under an
//    Xvfb of our own;
//  - the program's resident memory before a 100,000-character translation
//    (10 s after exec), at its peak and 10 s after it, against a loopback
//    fake of the keyless endpoint, and the TLS libraries then mapped and
//    resident.
// The whole benchmark runs in a network namespace of its own with only
// loopback up (root or user namespaces), so nothing reaches a public host.
// Prints figures; asserts nothing.
//   bench_run_cost [RUNS]     default 5, plus one warm-up run of each
#include "bench_support.h"
#include "speech/engines/speechd/speechd_engine.h"
#include "speech/voice_listing.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <libspeechd.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSettledMs = 10000;
constexpr int kTextLength = 100000;

// Before any thread exists: a network of loopback only for this process and
// everything it starts.
bool isolate_network()
{
    if (unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return false;
        // Mapped to ourselves, so that files we make stay ours.
        QFile setgroups(QStringLiteral("/proc/self/setgroups"));
        if (setgroups.open(QIODevice::WriteOnly))
            setgroups.write("deny");
        setgroups.close();
        QFile uid_map("/proc/self/uid_map");
        QFile gid_map("/proc/self/gid_map");
        if (!uid_map.open(QIODevice::WriteOnly) || !gid_map.open(QIODevice::WriteOnly))
            return false;
        uid_map.write(QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1");
        gid_map.write(QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1");
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, "lo", 3);
    const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP | IFF_RUNNING, ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (s >= 0)
        close(s);
    return up;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString range(QList<double> values, const char *format)
{
    if (values.isEmpty())
        return QStringLiteral("-");
    std::sort(values.begin(), values.end());
    return QString::asprintf(format, values.first()) + u'-' +
           QString::asprintf(format, values.last());
}

// User and system time of a running process, in seconds.
double process_cpu(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command, which may hold blanks, in its parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The libraries a process has mapped whose file name starts with one of these.
QStringList mapped(qint64 pid, const QStringList &prefixes)
{
    QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString name = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
        for (const QString &prefix : prefixes) {
            const QString library = name.section(u'.', 0, 0);
            if (name.startsWith(prefix + u'.') && !found.contains(library))
                found.append(library);
        }
    }
    return found;
}

// What of the libraries with these prefixes is resident, in MiB: all of it,
// and what the process wrote of it (its own copies, the rest being the
// files' pages).
struct Resident {
    double all = -1;
    double written = -1;
};

Resident resident(qint64 pid, const QStringList &prefixes)
{
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Resident kib{0, 0};
    bool counted = false; // the mapping the fields below belong to
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-')) {
            const QByteArray path = fields.value(5);
            const QString name = QString::fromLocal8Bit(path.mid(path.lastIndexOf('/') + 1));
            counted = !name.isEmpty() &&
                      std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &prefix) {
                          return name.startsWith(prefix + u'.');
                      });
        } else if (counted && fields.size() >= 2 && fields[0] == "Rss:") {
            kib.all += fields[1].toDouble();
        } else if (counted && fields.size() >= 2 && fields[0] == "Anonymous:") {
            kib.written += fields[1].toDouble();
        }
    }
    return {kib.all / 1024, kib.written / 1024};
}

// Runs the event loop (the fake server lives in it) until done() or the time.
bool serve_until(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// speech-dispatcher in its own runtime folder, for the whole benchmark.
class SpeechDispatcher {
public:
    explicit SpeechDispatcher(QString runtime_dir)
        : m_runtime_dir(std::move(runtime_dir))
    {
    }
    bool start()
    {
        m_process.setProgram(QStringLiteral("speech-dispatcher"));
        m_process.setArguments({"-s", "-t", "0"});
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        const QString socket = m_runtime_dir + QStringLiteral("/speech-dispatcher/speechd.sock");
        return serve_until([&] { return QFile::exists(socket); }, 10000);
    }
    ~SpeechDispatcher()
    {
        // Its output modules are its children and end with it.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QString m_runtime_dir;
    QProcess m_process;
};

struct Listing {
    double cpu_ms = 0;
    double wall_ms = 0;
    qsizetype voices = 0;
};

// The engine's listing and the dialog's list made of it, as the program
// makes them in the background.
Listing list_with_engine()
{
    const double cpu = cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    SpeechdEngine engine;
    const SpeechResult<QList<VoiceInfo>> voices = engine.voices();
    const VoiceListing listing(voices ? *voices : QList<VoiceInfo>());
    return {(cpu_seconds() - cpu) * 1000, timer.nsecsElapsed() / 1e6, listing.size()};
}

// libspeechd's own listing of every module's voices, parsed and freed.
Listing list_with_libspeechd()
{
    const double cpu = cpu_seconds();
    QElapsedTimer timer;
    timer.start();
    qsizetype count = 0;
    char *error = nullptr;
    SPDConnection *spd = spd_open2("bench", "voices", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    std::free(error);
    if (spd) {
        if (char **modules = spd_list_modules(spd)) {
            for (char **module = modules; *module; ++module) {
                if (spd_set_output_module(spd, *module) != 0)
                    continue;
                if (SPDVoice **voices = spd_list_synthesis_voices(spd)) {
                    for (SPDVoice **v = voices; *v; ++v)
                        ++count;
                    free_spd_voices(voices);
                }
            }
            free_spd_modules(modules);
        }
        spd_close(spd);
    }
    return {(cpu_seconds() - cpu) * 1000, timer.nsecsElapsed() / 1e6, count};
}

struct Run {
    bool ok = false;
    double cpu_10s = -1;
    double rss_idle = -1; // MiB, 10 s after exec
    // With the text in the input field, before the request; the peak of the
    // job; 10 s after it (also its proportional share).
    double rss_before = -1, rss_peak = -1, rss_after = -1, pss_after = -1;
    QStringList libraries_after;
    Resident libraries_resident; // 10 s after the job
    QString problem;
};

const QStringList kTlsLibraries = {"libcurl", "libssl",     "libcrypto", "libgnutls", "libnettle",
                                   "libkrb5", "libp11-kit", "libldap",   "libssh2"};

// One start: CPU of the first 10 s; with translate, the memory around a job.
Run run_once(const QString &program, QProcessEnvironment env, bool translate)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer since_exec;
    since_exec.start();
    process.start();
    if (!process.waitForStarted(10000)) {
        run.problem = QStringLiteral("not started");
        return run;
    }
    const qint64 pid = process.processId();
    QByteArray said;
    const auto read_out = [&] {
        said += process.readAllStandardOutput();
        return process.state() == QProcess::Running;
    };
    serve_until([&] { return !read_out() || since_exec.elapsed() >= kSettledMs; },
                kSettledMs + 5000);
    run.cpu_10s = process_cpu(pid);
    run.rss_idle = status_kb(pid, "VmRSS:") / 1024.0;
    if (translate) {
        process.write("fill\n");
        QElapsedTimer filled;
        filled.start();
        serve_until(
            [&] { return !read_out() || (said.contains("filled") && filled.elapsed() > 2000); },
            10000);
        run.rss_before = status_kb(pid, "VmRSS:") / 1024.0;
        if (!said.contains("filled")) {
            run.problem = QStringLiteral("the input field was not filled");
        } else {
            // The peak from here on.
            QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
            clear.close();
            process.write("translate\n");
            const bool translated = serve_until(
                [&] { return !read_out() || said.contains("translated") || said.contains("box|"); },
                120000);
            if (!translated || !said.contains("translated")) {
                run.problem = QString::fromUtf8(said.mid(said.indexOf("box|")).trimmed());
            } else {
                QElapsedTimer after;
                after.start();
                serve_until([&] { return !read_out() || after.elapsed() >= kSettledMs; },
                            kSettledMs + 5000);
                run.rss_peak = status_kb(pid, "VmHWM:") / 1024.0;
                run.rss_after = status_kb(pid, "VmRSS:") / 1024.0;
                QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
                if (rollup.open(QIODevice::ReadOnly)) {
                    for (const QByteArray &line : rollup.readAll().split('\n')) {
                        if (line.startsWith("Pss:"))
                            run.pss_after =
                                line.mid(4).trimmed().split(' ').first().toDouble() / 1024;
                    }
                }
                run.libraries_after = mapped(pid, kTlsLibraries);
                run.libraries_resident = resident(pid, kTlsLibraries);
            }
        }
    }
    run.ok = run.cpu_10s >= 0 && run.rss_idle > 0 && run.problem.isEmpty() &&
             (!translate || run.rss_after > 0);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return run;
}

QString machine()
{
    QString model;
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                model = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    double load = -1;
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        load = loadavg.readAll().split(' ').first().toDouble();
    // The cores this process may run on (taskset) and those of the machine.
    return QStringLiteral("%1, %2 of its %3 cores, load average %4")
        .arg(model)
        .arg(QThread::idealThreadCount())
        .arg(sysconf(_SC_NPROCESSORS_ONLN))
        .arg(load, 0, 'f', 1);
}

QString translation_text()
{
    const QString sentence = QStringLiteral(
        "Il gatto dorme sul divano mentre fuori piove e la città si sveglia piano. ");
    QString text;
    while (text.size() < kTextLength)
        text += sentence;
    text.truncate(kTextLength);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool isolated = isolate_network();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    std::printf("machine: %s\n", qPrintable(machine()));
    if (!isolated) {
        std::printf("run cost: skipped, no network namespace can be made here (needs root or "
                    "user namespaces), and the program must not reach a public host\n");
        return 0;
    }

    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qunsetenv("SPEECHD_ADDRESS");
    SpeechDispatcher speechd(runtime.path());
    if (!speechd.start()) {
        std::printf("run cost: speech-dispatcher could not be started\n");
        return 0;
    }

    // The listing's own cost, in this process.
    QList<double> ours_cpu, ours_wall, theirs_cpu, theirs_wall;
    qsizetype ours_count = 0, theirs_count = 0;
    for (int i = 0; i <= runs; ++i) {
        const Listing ours = list_with_engine();
        const Listing theirs = list_with_libspeechd();
        if (i == 0)
            continue; // warm-up: the output module loads its voices
        ours_cpu.append(ours.cpu_ms);
        ours_wall.append(ours.wall_ms);
        theirs_cpu.append(theirs.cpu_ms);
        theirs_wall.append(theirs.wall_ms);
        ours_count = ours.voices;
        theirs_count = theirs.voices;
    }
    std::printf("voice listing, CPU of this process (median of %d, range):\n", runs);
    std::printf("  the engine's listing and the dialog's list: %7.1f ms CPU [%s], %7.1f ms wall, "
                "%lld voices (goal <= 150 ms)\n",
                median(ours_cpu), qPrintable(range(ours_cpu, "%.1f")), median(ours_wall),
                static_cast<long long>(ours_count));
    std::printf("  libspeechd's listing of the same voices:   %7.1f ms CPU [%s], %7.1f ms wall, "
                "%lld voices\n",
                median(theirs_cpu), qPrintable(range(theirs_cpu, "%.1f")), median(theirs_wall),
                static_cast<long long>(theirs_count));

    Xvfb xvfb;
    if (!xvfb.start()) {
        std::printf("run cost: Xvfb could not be started\n");
        return 0;
    }
    FakeHttpServer server([](const HttpRequest &) {
        return fake_google::web_translation({QString(5000, QChar(u'x'))});
    });
    QTemporaryDir texts;
    const QString text_file = texts.filePath(QStringLiteral("testo.txt"));
    {
        QFile file(text_file);
        if (!file.open(QIODevice::WriteOnly) || file.write(translation_text().toUtf8()) < 0)
            return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xvfb.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    for (const char *name :
         {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_LOAD_TESTABILITY", "http_proxy",
          "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
          "TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_ENGINE"})
        env.remove(QString::fromLatin1(name));
    QProcessEnvironment program_env = env;
    program_env.insert(QStringLiteral("QT_LOAD_TESTABILITY"), QStringLiteral("1"));
    program_env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(HOOK_DIR));
    program_env.insert(QStringLiteral("RUN_COST_TEXT"), text_file);
    program_env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_URL"),
                       server.url(QStringLiteral("/translate_a/single")).toString());

    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(PROGRAM);
    QList<Run> floors, programs;
    for (int i = 0; i <= runs; ++i) {
        const Run floor = run_once(QStringLiteral(FLOOR_PROGRAM), env, false);
        const Run started = run_once(program, program_env, true);
        if (!started.ok)
            std::printf("  a start failed: %s\n", qPrintable(started.problem));
        if (i == 0)
            continue;
        if (floor.ok)
            floors.append(floor);
        if (started.ok)
            programs.append(started);
    }
    const auto column = [](const QList<Run> &list, double Run::*field) {
        QList<double> values;
        for (const Run &r : list)
            values.append(r.*field);
        return values;
    };
    std::printf("the real program beside the floor under Xvfb, speech-dispatcher running (median "
                "of %lld and %lld starts, range):\n",
                static_cast<long long>(programs.size()), static_cast<long long>(floors.size()));
    std::printf("  CPU of the first 10 s: floor %6.0f ms [%s], program %6.0f ms [%s]\n",
                median(column(floors, &Run::cpu_10s)) * 1000,
                qPrintable(range(column(floors, &Run::cpu_10s), "%.2f")),
                median(column(programs, &Run::cpu_10s)) * 1000,
                qPrintable(range(column(programs, &Run::cpu_10s), "%.2f")));
    std::printf("  RSS 10 s after exec: floor %5.1f MiB, program %5.1f MiB (ratio %.2f)\n",
                median(column(floors, &Run::rss_idle)), median(column(programs, &Run::rss_idle)),
                median(column(programs, &Run::rss_idle)) / median(column(floors, &Run::rss_idle)));
    const double before = median(column(programs, &Run::rss_before));
    const double after = median(column(programs, &Run::rss_after));
    std::printf("  a %d-character translation (plain HTTP, loopback fake), RSS with the text in "
                "the input field %5.1f MiB, the job's peak %5.1f MiB, 10 s after it %5.1f MiB "
                "[%s], so %+.1f MiB (goal <= 6); its proportional share (PSS) then %5.1f MiB\n",
                kTextLength, before, median(column(programs, &Run::rss_peak)), after,
                qPrintable(range(column(programs, &Run::rss_after), "%.1f")), after - before,
                median(column(programs, &Run::pss_after)));
    if (!programs.isEmpty()) {
        const Run &last = programs.last();
        std::printf("  TLS and libcurl libraries mapped 10 s after it: %s, resident %.2f MiB "
                    "(written by the process %.2f MiB, the rest its files' pages)\n",
                    last.libraries_after.isEmpty()
                        ? "none"
                        : qPrintable(last.libraries_after.join(QStringLiteral(", "))),
                    last.libraries_resident.all, last.libraries_resident.written);
    }
    std::printf("machine after: %s\n", qPrintable(machine()));
    return 0;
}
