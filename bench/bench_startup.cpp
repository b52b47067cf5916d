// Start-up time under a real X server: from starting the process (fork and
// exec) to its first frame drawn, for the real program and for a bare
// QMainWindow with the same widgets and menus (the floor). The program is measured
// twice: with speech-dispatcher already running, and when it has to be
// spawned. Starts its own Xvfb and keeps speech-dispatcher in a private
// runtime directory, so that it disturbs nothing else on the machine.
//   bench_startup                  runs all three, interleaved, and prints the figures
//   bench_startup app|bare         one child run; prints "painted" at the first frame
#include "app/desktop_identity.h"
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "app/toolkit_translation.h"
#include "support/fake_services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kRuns = 21;
constexpr unsigned long kSettleMs = 300;

// Reports the first frame once it has been painted and handed to the X
// server, then ends the process at once: what happens after the first frame
// (the voice listing) is not part of this measurement.
class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

void build_bare(QMainWindow &window)
{
    window.setFixedSize(500, 450);
    auto *menus = new QMenuBar(&window);
    window.setMenuBar(menus);
    for (const char *title : {"File", "Modifica", "Aiuto"}) {
        QMenu *menu = menus->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("voce"));
    }
    menus->actions().first()->menu()->addAction(QStringLiteral("voce"));
    menus->actions().first()->menu()->addAction(QStringLiteral("voce"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    window.setCentralWidget(central);
    window.setStatusBar(new QStatusBar(&window));
    window.statusBar()->addPermanentWidget(new QLabel(QStringLiteral("stato"), &window));
    for (const char *text : {"Lingua di origine:", "", "Lingua di destinazione:", "", ""})
        layout->addWidget(*text ? static_cast<QWidget *>(new QLabel(text, &window))
                                : new QPushButton(QStringLiteral("pulsante"), &window));
    layout->addWidget(new QLineEdit(&window));
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new QPushButton(QStringLiteral("pulsante"), &window));
    layout->addWidget(new QLineEdit(&window));
    layout->addWidget(new QPushButton(QStringLiteral("Salva"), &window));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Velocità:"), &window));
    row->addWidget(new QSpinBox(&window));
    row->addWidget(new QPushButton(QStringLiteral("Ascolta"), &window));
    layout->addLayout(row);
    layout->addWidget(new QPushButton(QStringLiteral("Esci"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("TTS"), &window));
}

int child(int argc, char *argv[], bool app_window)
{
    QApplication app(argc, argv);
    FirstPaint first_paint;
    std::unique_ptr<QMainWindow> window;
    if (app_window) {
        // As main() starts the program, but without the probe of the
        // internet: its cost is measured on its own (bench_shell).
        apply_desktop_identity();
        install_toolkit_translation(app);
        Services services = real_services();
        services.connectivity_probe = [] { return std::make_unique<FakeProbe>(false); };
        install_services(services);
        window = std::make_unique<MainWindow>();
    } else {
        window = std::make_unique<QMainWindow>();
        build_bare(*window);
    }
    window->installEventFilter(&first_paint);
    window->show();
    return app.exec();
}

// An X server of our own, on a display number it picks itself.
class Xvfb {
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral("Xvfb"));
        m_process.setArguments(
            {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_display = QString::fromLatin1(m_process.readLine().trimmed());
        return !m_display.isEmpty();
    }
    ~Xvfb()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString display() const { return QLatin1Char(':') + m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// The speech-dispatcher processes started under our runtime directory: the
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
    spd.start(QStringLiteral("spd-say"), {"-L"});
    return spd.waitForFinished(30000) && spd.exitCode() == 0;
}

double run_ms(const QString &mode, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {mode});
    // Timed to the first frame, not to the process's exit.
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    const bool painted = process.readLine().startsWith("painted");
    process.waitForFinished(30000);
    return painted ? ms : -1;
}

double median(QList<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs.at(runs.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && (qstrcmp(argv[1], "app") == 0 || qstrcmp(argv[1], "bare") == 0))
        return child(argc, argv, qstrcmp(argv[1], "app") == 0);

    QCoreApplication app(argc, argv);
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
    env.remove(QStringLiteral("SPEECHD_ADDRESS"));

    // Interleaved, so that drift of the machine's speed hits all alike. A
    // first run of each warms the caches and is not counted.
    QList<double> bare_runs, running_runs, spawned_runs;
    for (int i = 0; i <= kRuns; ++i) {
        const double bare = run_ms(QStringLiteral("bare"), env);
        if (!start_speech_dispatcher(env)) {
            std::printf("start-up: speech-dispatcher could not be started\n");
            return 0;
        }
        // Each change of the speech service is let settle before a timed run.
        QThread::msleep(kSettleMs);
        const double running = run_ms(QStringLiteral("app"), env);
        stop_speech_dispatcher(runtime.path());
        QThread::msleep(kSettleMs);
        const double spawned = run_ms(QStringLiteral("app"), env);
        stop_speech_dispatcher(runtime.path());
        QThread::msleep(kSettleMs);
        if (i == 0)
            continue;
        bare_runs.append(bare);
        running_runs.append(running);
        spawned_runs.append(spawned);
    }
    const double bare = median(bare_runs);
    const double running = median(running_runs);
    const double spawned = median(spawned_runs);
    std::printf("start-up, exec to first frame under Xvfb (median of %d runs):\n", kRuns);
    std::printf("  bare QMainWindow, same widgets:              %7.1f ms\n", bare);
    std::printf("  Traduttore, speech-dispatcher running:       %7.1f ms  ratio %.2f (goal <= "
                "1.15)\n",
                running, running / bare);
    std::printf("  Traduttore, speech-dispatcher to be spawned: %7.1f ms  ratio %.2f (goal <= "
                "1.15)\n",
                spawned, spawned / bare);
    return 0;
}
