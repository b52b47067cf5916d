// Dictation figures: bytes uploaded against raw PCM for one utterance, and
// the delay from the end of speech to the recognition request being sent.
// Prints; asserts nothing.

#include "app/real_services.h"
#include "app/services.h"
#include "speech/flac_encoding.h"
#include "speech/utterance_detector.h"
#include "speech/voice_input_thread.h"
#include "support/dictation_audio.h"
#include "support/fake_http_server.h"
#include "support/fake_services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Both measurements use this one sentence once main() has had it spoken, so a different text
// changes every figure.
const QString kSentence = QStringLiteral("Buongiorno, vorrei prenotare un tavolo per due persone "
                                         "stasera alle otto.");
// Silence put in front of the speech. one_delay() subtracts the same amount that
// delay_to_request() writes into the WAV, so both must use this constant.
constexpr int kLeadMs = 500;
constexpr int kRuns = 5;

// The percentages are taken against the utterance the detector kept, not against the padded input,
// so silence it drops does not flatter the FLAC figure.
void bytes_against_pcm(const QByteArray &speech)
{
    UtteranceDetector detector;
    QElapsedTimer clock;
    clock.start();
    // The whole input goes in with one call, unlike live capture. The 1500 ms tail is written
    // again in the last printf, where it is part of the input length; change both together.
    detector.feed(dictation_audio::silence(kLeadMs) + speech + dictation_audio::silence(1500));
    const double detect_ms = clock.nsecsElapsed() / 1e6;
    const QByteArray utterance = detector.utterance();

    clock.restart();
    const QByteArray flac = encode_flac(utterance, dictation_audio::kRate).value();
    const double encode_ms = clock.nsecsElapsed() / 1e6;
    // Base64 turns every 3 bytes into 4 characters, rounding up, so 30,000 bytes of FLAC become
    // 40,000 in the request.
    const qsizetype base64 = flac.toBase64().size();
    std::printf("utterance: %.0f ms of audio, %lld bytes of PCM\n",
                dictation_audio::duration_ms(utterance), qlonglong(utterance.size()));
    std::printf("FLAC: %lld bytes (%.1f%% of PCM), %lld bytes as base64 in the request "
                "(%.1f%% of PCM)\n",
                qlonglong(flac.size()), 100.0 * flac.size() / utterance.size(), qlonglong(base64),
                100.0 * base64 / utterance.size());
    std::printf("voice detection: %.1f ms for %.0f ms of input; FLAC encoding: %.1f ms\n",
                detect_ms, dictation_audio::duration_ms(speech) + kLeadMs + 1500, encode_ms);
}

// Counts output lines, one per open capture stream. If pactl cannot run, the output is empty and
// the count is 0.
int recording_streams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "short", "source-outputs"});
    pactl.waitForFinished(5000);
    return int(pactl.readAllStandardOutput().count('\n'));
}

// Plays only once the job's capture stream exists, or the speech's start is lost.
bool wait_for_capture(int streams_before)
{
    QElapsedTimer waited;
    waited.start();
    // Compared with the earlier count, so streams other programs already had open are not taken
    // for the job's.
    while (recording_streams() <= streams_before) {
        if (waited.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One dictation over the virtual microphone; ms from the end of the played
// speech to the request reaching the fake service, or -1.
double one_delay(const QString &wav, double speech_ms, qint64 *sent_at, QElapsedTimer &clock)
{
    *sent_at = -1;
    // Must be counted before job.start(), or the job's own stream could be in the baseline and the
    // wait would time out.
    const int streams_before = recording_streams();
    VoiceInputThread job(QStringLiteral("it"));
    QEventLoop loop;
    QObject::connect(&job, &QThread::finished, &loop, &QEventLoop::quit);
    job.start();
    if (!wait_for_capture(streams_before)) {
        // The job is a local object and a QThread must not be destroyed while running, so each way
        // out stops it and waits first.
        job.requestInterruption();
        job.wait();
        return -1;
    }
    QProcess player;
    player.start(QStringLiteral("paplay"), {"--device=micsink", "--latency-msec=20", wav});
    player.waitForStarted();
    // Taken when the player process has started, not at its first sound, so playback start-up
    // stays in the result.
    const qint64 played_at = clock.elapsed();
    // Bounds the wait if the job never finishes. With the loop as context, the timer dies with it
    // when the function returns earlier.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    job.requestInterruption();
    job.wait();
    player.waitForFinished();
    if (*sent_at < 0)
        return -1;
    // With playback at 1000, a request at 5200 and 3000 ms of speech, the delay is 5200 - 1000 -
    // 500 - 3000 = 700 ms.
    return double(*sent_at - played_at) - kLeadMs - speech_ms;
}

void delay_to_request(const QByteArray &speech)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::printf(
            "delay to request: skipped (no audio server; run under scripts/audio-env.sh)\n");
        return;
    }
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("u.wav"));
    // The file ends with the speech itself, so the end of playback is the end of speech that
    // one_delay() computes.
    dictation_audio::write_wav(wav, dictation_audio::silence(kLeadMs) + speech);

    // One clock serves both the server's handler and one_delay(), which makes their times directly
    // comparable. It is never restarted between runs.
    QElapsedTimer clock;
    clock.start();
    qint64 sent_at = -1;
    FakeHttpServer server([&](const HttpRequest &) {
        // Noted on arrival, before the reply is built. A further request in the same run would
        // overwrite it, and one_delay() resets it to -1 for the next.
        sent_at = clock.elapsed();
        HttpResponse response;
        response.body = R"({"results":[{"alternatives":[{"transcript":"ok"}]}]})";
        return response;
    });
    qputenv("TRADUTTORE_SPEECH_URL", server.url("/v1/speech:recognize").toEncoded());
    qputenv("TRADUTTORE_SPEECH_KEY", "bench");
    // Only the recognizer is real; it is taken after the two variables above are set.
    Services services = no_services();
    services.speech_recognizer = real_services().speech_recognizer;
    ScopedServices scoped(services);

    // The virtual microphone's chain hands its first client of a fresh audio
    // server its audio about 1.8 s late (a fresh parec sees the same): shown
    // apart, not counted.
    std::printf("first dictation after the audio server started: %.0f ms\n",
                one_delay(wav, dictation_audio::duration_ms(speech), &sent_at, clock));
    QList<double> delays;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = one_delay(wav, dictation_audio::duration_ms(speech), &sent_at, clock);
        std::printf("delay from end of speech to request, run %d: %.0f ms\n", i + 1, ms);
        // A failed run is printed as -1 but kept out of the median.
        if (ms >= 0)
            delays << ms;
    }
    std::sort(delays.begin(), delays.end());
    // With an even number of good runs the upper middle one is shown: of 4 delays, index 2, the
    // third smallest.
    if (!delays.isEmpty())
        std::printf("delay to request: median %.0f ms (of which %d ms is the pause that ends "
                    "the utterance; includes playback start-up)\n",
                    delays.at(delays.size() / 2), utterance_tuning::kEndSilenceMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const QByteArray speech = dictation_audio::speech(kSentence, &error);
    if (speech.isEmpty()) {
        std::printf("no speech to measure: %s\n", qPrintable(error));
        return 1;
    }
    bytes_against_pcm(speech);
    delay_to_request(speech);
    return 0;
}
