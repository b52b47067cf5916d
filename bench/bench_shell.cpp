// Start-up cost of the connectivity probe when the internet can't be reached,
// and the cost of loading a large text file. Prints figures only.

#include "app/connectivity_probe.h"
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "app/text_files.h"
#include "speech/speech_engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Odd, so the median is a time that was really measured: of 15 sorted values, index 7 has seven on
// either side.
constexpr int kRuns = 15;

// Answers at once without opening a socket, so a window built with it gives the baseline that is
// subtracted from the real probes' times.
class FixedProbe final : public ConnectivityProbe {
public:
    Connectivity check() override
    {
        return Failure(NetworkFailure::Network, QStringLiteral("assente."));
    }
};

// Median wall time of a run, in milliseconds.
double median_ms(const std::function<void()> &run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

Services with_probe(std::function<std::unique_ptr<ConnectivityProbe>()> probe)
{
    Services services = real_services();
    services.connectivity_probe = std::move(probe);
    // Only the probe is measured: no speech service is opened.
    services.speech_engine = [] { return std::unique_ptr<SpeechEngine>(); };
    return services;
}

// The window is a temporary of the timed lambda, so each figure covers its destruction as well as
// its construction. The replaced services stay in scope until the last run is over.
double construction_ms(std::function<std::unique_ptr<ConnectivityProbe>()> probe)
{
    ScopedServices scoped(with_probe(std::move(probe)));
    return median_ms([] { MainWindow window; });
}

// Listening without a port number makes the system pick a free one; once the server is closed, a
// connection to it on loopback is refused.
quint16 refused_port()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void bench_startup()
{
    const quint16 port = refused_port();
    const auto real = [](QString host, quint16 p) {
        // Host and port are captured by copy because the returned factory outlives this call.
        return [host, p] { return std::make_unique<TcpConnectivityProbe>(host, p); };
    };
    const double baseline = construction_ms([] { return std::make_unique<FixedProbe>(); });
    // The .invalid domain is reserved and never resolves.
    const double unresolved = construction_ms(real(QStringLiteral("nonexistent.invalid"), 80));
    const double refused = construction_ms(real(QStringLiteral("127.0.0.1"), port));

    std::printf("window construction, probe answered at once: %8.2f ms\n", baseline);
    std::printf("window construction, name does not resolve:  %8.2f ms (+%.2f ms)\n", unresolved,
                unresolved - baseline);
    std::printf("window construction, port refused:           %8.2f ms (+%.2f ms)\n", refused,
                refused - baseline);
}

QByteArray ten_megabytes()
{
    const QByteArray line("Perché la città è così bella? Già, è un'ottima domanda.\r\n");
    QByteArray bytes;
    // One line more than the target, since the last append may start just below 10 MiB and run
    // past it; the buffer then never has to grow.
    bytes.reserve(10 * 1024 * 1024 + line.size());
    while (bytes.size() < 10 * 1024 * 1024)
        bytes += line;
    return bytes;
}

void bench_load()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.txt"));
    const QByteArray bytes = ten_megabytes();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    // Writes out what is still buffered, before the file is read back through its path.
    file.close();

    QString text;
    const double read = median_ms([&] { text = read_text_file(path, bytes.size()).value(); });
    QLineEdit field;
    const double shown = median_ms([&] {
        // Emptied first, so that every run fills an empty field; the clearing is part of the time.
        field.clear();
        field.setText(text);
    });
    std::printf("read and decode %.1f MB (%lld characters): %8.2f ms\n",
                double(bytes.size()) / (1024 * 1024), static_cast<long long>(text.size()), read);
    // QLineEdit cuts text to its maxLength, 32767 by default, so this count is far below the
    // characters read.
    std::printf("put it into the input field (kept %lld):   %8.2f ms\n",
                static_cast<long long>(field.text().size()), shown);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is constructed, which is when Qt loads its platform plugin; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench_startup();
    bench_load();
    return 0;
}
