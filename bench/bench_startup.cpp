// Start-up time: process start to the window's first paint, for the real
// window and for a bare QMainWindow with the same widgets (the floor).
//   bench_startup            runs both several times and prints the figures
//   bench_startup app|bare   one child run; prints milliseconds to first paint
#include "app/main_window.h"
#include "app/real_services.h"
#include "platform/services.h"
#include "support/fake_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 31;

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("painted\n");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

void build_bare(QMainWindow &window)
{
    window.setFixedSize(500, 450);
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
        // The real services as the program starts them, but no probe of the
        // internet: its cost is measured on its own.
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

double run_ms(const QString &mode)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QCoreApplication::applicationFilePath(), {mode});
    // Timed to the first paint, not to the process's exit.
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(30000);
    return ms;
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
    // Interleaved, so that drift of the machine's speed hits both alike.
    QList<double> bare_runs, app_runs;
    for (int i = 0; i < kRuns; ++i) {
        bare_runs.append(run_ms(QStringLiteral("bare")));
        app_runs.append(run_ms(QStringLiteral("app")));
    }
    const double bare = median(bare_runs);
    const double real = median(app_runs);
    std::printf("start-up to first paint (median of %d runs, offscreen):\n", kRuns);
    std::printf("  bare QMainWindow, same widgets: %7.1f ms\n", bare);
    std::printf("  Traduttore window:              %7.1f ms\n", real);
    std::printf("  ratio:                          %7.2f (goal <= 1.30)\n", real / bare);
    return 0;
}
