// The terminal command (traduttore --to en ciao) from exec to exit against a
// loopback fake that answers at once, beside curl asking the same fake the
// same request; the goal is at most twice curl's time.
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>

namespace {

// Milliseconds from start() to the end of the process, or -1.
double timed_run(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QSignalSpy finished(&process, &QProcess::finished);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // The fake answers from this thread's event loop while we wait.
    if (!finished.wait(30000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Spread {
    double median = 0;
    double best = 0;
    double worst = 0;
};

Spread spread(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first(), times.last()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    FakeHttpServer server([](const HttpRequest &) {
        return HttpResponse{200, R"([[["hello","ciao"]],null,"it"])"};
    });
    const QUrl endpoint = server.url(QStringLiteral("/translate_a/single"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_URL"), endpoint.toString());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
    // The request the program makes for "ciao", as curl makes it.
    const QString request =
        endpoint.toString() + QStringLiteral("?client=dict-chrome-ex&sl=it&tl=en&dt=t&ie=UTF-8&oe="
                                             "UTF-8&q=ciao");

    QList<double> program_times;
    QList<double> curl_times;
    for (int i = 0; i < runs; ++i) {
        // Side by side, so that a busy moment of the machine falls on both.
        const double program =
            timed_run(QStringLiteral(BUILT_PROGRAM),
                      {QStringLiteral("--to"), QStringLiteral("en"), QStringLiteral("ciao")}, env);
        const double curl =
            timed_run(QStringLiteral("curl"), {QStringLiteral("-sS"), request}, env);
        if (program < 0 || curl < 0) {
            std::fprintf(stderr, "bench_terminal: a run failed (program %.1f ms, curl %.1f ms)\n",
                         program, curl);
            return 1;
        }
        program_times.append(program);
        curl_times.append(curl);
    }
    const Spread p = spread(program_times);
    const Spread c = spread(curl_times);
    std::printf("exec to exit, %d runs each (median, best, worst):\n", runs);
    std::printf("  traduttore --to en ciao  %6.1f ms  %6.1f  %6.1f\n", p.median, p.best, p.worst);
    std::printf("  curl, the same request   %6.1f ms  %6.1f  %6.1f\n", c.median, c.best, c.worst);
    std::printf("  ratio of the medians     %6.2f (goal: at most 2)\n", p.median / c.median);
    std::printf("  requests served          %6lld\n", qlonglong(server.requests().size()));
    return 0;
}
