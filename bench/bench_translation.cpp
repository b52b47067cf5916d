// Translation of 1 and 7 chunks through the real client against a loopback
// fake of the web protocol, with 0 and 20 ms of added latency per answer.
#include "app/real_services.h"
#include "app/services.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"
#include "translation/translation_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <cstdio>

namespace {

// Every combination of latency and chunk count is run several times, each with a new fake server
// and a new translation thread, and the fastest run is printed. The server's fixed answer and
// known delay let the waiting be subtracted, leaving the client's own cost.
constexpr int kRepeats = 5;

struct Figures {
    double total_ms = 0;
    int connections = 0;
};

Figures run_job(int chunks, int latency_ms)
{
    FakeHttpServer server([latency_ms](const HttpRequest &) {
        HttpResponse r{200, R"([[["translated","original"]],null,"it"])"};
        r.delay_ms = latency_ms;
        return r;
    });
    Services services = real_services();
    TranslateSettings settings;
    settings.url = server.url(QStringLiteral("/translate_a/single"));
    services.translation_client = [settings] {
        return std::make_unique<GoogleTranslateClient>(settings);
    };
    ScopedServices scoped(services);

    // The text is 5000 letters per wanted chunk, so 7 chunks means 35000 characters.
    TranslationThread job(QString(chunks * 5000, QChar('a')), QStringLiteral("it"),
                          QStringLiteral("en"));
    // The spy is connected before the thread starts, so a quick result cannot be emitted
    // unrecorded.
    QSignalSpy done(&job, &TranslationThread::result);
    QElapsedTimer timer;
    timer.start();
    job.start();
    done.wait(60000);
    // Read before job.wait(), so the thread's winding down is not counted.
    const double total = timer.nsecsElapsed() / 1e6;
    job.wait();
    return {total, server.connections()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("translation job against a loopback fake (best of %d):\n", kRepeats);
    std::printf("  chunks latency   total ms  overhead/chunk ms  connections\n");
    for (int latency : {0, 20}) {
        for (int chunks : {1, 7}) {
            Figures best{1e18, 0};
            for (int i = 0; i < kRepeats; ++i) {
                const Figures f = run_job(chunks, latency);
                if (f.total_ms < best.total_ms)
                    best = f;
            }
            // Answers are taken to come one after another: 7 chunks at 20 ms account for 140 ms,
            // so a total of 147 ms leaves 1 ms of overhead per chunk.
            const double overhead = (best.total_ms - chunks * latency) / chunks;
            std::printf("  %6d %5d ms %10.2f %18.2f %12d\n", chunks, latency, best.total_ms,
                        overhead, best.connections);
        }
    }
    std::printf("goals: overhead per chunk < 2 ms; exactly one connection per job\n");
    return 0;
}
