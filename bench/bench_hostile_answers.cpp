// Peak memory above idle and time to give up when a service sends an endless
// body (plain or in 1 MiB chunks), one chunk announcing 0x7FFFFFFFFFFFFFFF
// bytes, a gzip body inflating to 128 MiB, drips one byte a second, or sends
// 50 MB, for the translation client
// and the speech recognizer with their real limits. The hostile server runs
// in a child process, so only the client's memory is measured.
//   bench_hostile_answers [--no-drip]   (the drips take the full deadlines)
#include "bench_support.h"
#include "speech/google_speech_recognizer.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

using Tail = HttpResponse::Tail;

HttpResponse hostile(const QString &mode)
{
    HttpResponse r{200, "[[[\""};
    r.content_length = HttpResponse::kNoLength;
    if (mode == u"endless") {
        r.tail = Tail::Stream;
    } else if (mode == u"drip") {
        r.tail = Tail::Drip;
        r.drip_interval_ms = 1000;
    } else if (mode == u"50mb") {
        r.tail = Tail::Stream;
        r.stream_bytes = 50'000'000;
        r.content_length = 50'000'000 + r.body.size();
    } else if (mode == u"50mb-unannounced") {
        r.tail = Tail::Stream;
        r.stream_bytes = 50'000'000;
    } else if (mode == u"chunked-endless") {
        r.content_length = HttpResponse::kChunked;
        r.tail = Tail::Stream;
    } else if (mode == u"huge-chunk") {
        r.content_length = HttpResponse::kChunked;
        r.huge_chunk = true;
        r.tail = Tail::Stream;
    } else if (mode == u"gzip-bomb") {
        static const QByteArray bomb = fake_google::gzip_zeros(128LL * 1024 * 1024);
        r.body = bomb;
        r.content_length = HttpResponse::kBodyLength;
        r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    }
    return r;
}

int serve(const QString &mode)
{
    hostile(mode); // anything costly made before the port is told
    FakeHttpServer server([mode](const HttpRequest &) { return hostile(mode); });
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

struct Figures {
    double seconds = 0;
    double peak_mib = 0;
    QString reason;
};

// Runs request on a worker thread against a child serving mode.
Figures measure(const QString &mode, const std::function<QString(const QUrl &)> &request)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), mode});
    child.waitForReadyRead(60000);
    const int port = child.readLine().trimmed().toInt();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/endpoint").arg(port));

    const long idle = own_status_kb("VmRSS:");
    reset_peak_rss();
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    QThread *worker = QThread::create([&] { figures.reason = request(url); });
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    figures.seconds = timer.elapsed() / 1000.0;
    delete worker;
    figures.peak_mib = (own_status_kb("VmHWM:") - idle) / 1024.0;
    child.kill();
    child.waitForFinished();
    return figures;
}

QString translate(const QUrl &url)
{
    TranslateSettings settings;
    settings.url = url;
    GoogleTranslateClient client(settings, translation_limits(),
                                 std::make_shared<WebClientMemory>());
    const TranslationResult reply = client.translate(QStringLiteral("ciao"), "it", "en");
    return reply ? QStringLiteral("ACCEPTED: ") + reply->left(40) : reply.message();
}

QString recognize(const QUrl &url)
{
    GoogleSpeechRecognizer recognizer(SpeechSettings{url, "chiave"});
    Utterance utterance;
    utterance.pcm = QByteArray(32000, '\0'); // one second of silence
    const Transcription outcome = recognizer.transcribe(utterance, QStringLiteral("it"));
    return outcome ? QStringLiteral("ACCEPTED: ") + outcome->left(40) : outcome.message();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == u"--serve")
        return serve(args.value(2));
    const bool drip = !args.contains(QStringLiteral("--no-drip"));

    // Warm up: libraries, TLS and JSON code loaded before idle is taken.
    measure(QStringLiteral("50mb"), translate);
    measure(QStringLiteral("50mb"), recognize);

    std::printf("hostile answers (server in a child process; limits as shipped):\n");
    std::printf("  %-12s %-18s %9s %12s  reason\n", "client", "answer", "give up", "peak - idle");
    QStringList modes{"endless", "chunked-endless", "huge-chunk", "gzip-bomb",
                      "50mb",    "50mb-unannounced"};
    if (drip)
        modes << "drip";
    for (const auto &[name, request] :
         {std::pair{"translation", &translate}, std::pair{"speech", &recognize}}) {
        for (const QString &mode : modes) {
            const Figures f = measure(mode, request);
            std::printf("  %-12s %-18s %8.3fs %9.1f MiB  %s\n", name, qPrintable(mode), f.seconds,
                        f.peak_mib, qPrintable(f.reason));
        }
    }
    std::printf("goals: at most 16 MiB above idle; give up by the deadline (translation %d s, "
                "speech %d s)\n",
                translation_limits().deadline_ms / 1000, HttpLimits::kDefaultDeadlineMs / 1000);
    return 0;
}
