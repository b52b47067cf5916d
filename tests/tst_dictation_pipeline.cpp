/*
 * Plays a spoken Italian sentence into a virtual microphone, lets the real recognizer capture and
 * encode it, and answers the upload from a loopback server. The sentence and the server are made
 * once; the key, the list of problems and the baseline of open recording streams are set anew for
 * each test. A test waits for one stream above that baseline, which shows that the microphone is
 * open, before it plays, interrupts or closes. The server's handler checks each upload on arrival
 * and notes what is wrong in a shared list, which the test reads once the job has ended.
 */
#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "platform/process_exit.h"
#include "speech/voice_input_thread.h"
#include "support/dictation_audio.h"
#include "support/fake_http_server.h"
#include "support/fake_services.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The real dictation job, end to end: the virtual microphone of the headless
// audio server, voice detection, FLAC, and a loopback fake of Speech-to-Text v1.
class TestDictationPipeline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void one_utterance_data();
    void one_utterance();
    void missing_key_fails_before_the_microphone_opens();
    void interrupted_while_waiting_reports_nothing();
    void closing_the_window_while_waiting_ends_at_once();

private:
    HttpResponse check_request(const HttpRequest &request);
    void play_utterance();

    QTemporaryDir m_dir;
    QString m_wav;
    // Length of the speech alone, without the 400 ms of silence put before it in the WAV file;
    // check_request() measures the uploaded audio against it.
    double m_speech_ms = 0;
    std::unique_ptr<FakeHttpServer> m_server;
    // Returned by check_request() for an upload, so a test sets it before it starts the job.
    HttpResponse m_answer;
    QStringList m_problems; // what the fake found wrong in a request
    std::unique_ptr<ScopedServices> m_services;
    // A member because the sentence is still playing when play_utterance() returns; cleanup()
    // waits for the player to end.
    std::unique_ptr<QProcess> m_player;
    int m_streams = 0; // recording streams before the test
};

namespace {

const QByteArray kKey = "chiave-di-prova-123";

// Recording streams open on the audio server.
// Sample rate and length of a FLAC stream, from its STREAMINFO block.
std::pair<int, double> flac_rate_and_ms(const QByteArray &flac)
{
    // The last byte read below is byte(17), at offset 8 + 17 = 25, so 26 bytes are the least that
    // can be parsed.
    if (flac.size() < 26)
        return {0, 0};
    // Offsets count from the STREAMINFO data, behind the 4-byte magic and the 4-byte block header.
    // The step through quint8 keeps bytes above 0x7f from being sign-extended.
    const auto byte = [&](int i) { return quint64(quint8(flac.at(8 + i))); };
    // The rate takes 20 bits. For 16000 (0x03E80) the bytes are 0x03, 0xE8 and one with a high
    // nibble of 0: 0x03 << 12 is 12288, 0xE8 << 4 is 3712, together 16000.
    const int rate = int(byte(10) << 12 | byte(11) << 4 | byte(12) >> 4);
    // The count takes 36 bits, the low half of byte 13 and four whole bytes, so the shift by 32
    // needs the 64-bit type that byte() returns.
    const quint64 samples =
        (byte(13) & 0x0f) << 32 | byte(14) << 24 | byte(15) << 16 | byte(16) << 8 | byte(17);
    // 32000 samples at 16000 Hz give 2000 ms; a rate of zero gives a length of zero instead of a
    // division by zero.
    return {rate, rate ? samples * 1000.0 / rate : 0};
}

// A job that outlives a failed check is stopped, not destroyed running.
struct StopOnExit {
    QThread &job;
    ~StopOnExit()
    {
        // The request only sets a flag that the job has to look at, so wait() blocks until run()
        // has returned. On a job that has already ended both calls do nothing.
        job.requestInterruption();
        job.wait();
    }
};

HttpResponse json_answer(int status, const char *body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

} // namespace

Q_DECLARE_METATYPE(HttpResponse)

void TestDictationPipeline::initTestCase()
{
    SKIP_WITHOUT_HOST_AUDIO_TOOLS();
    // A skip in initTestCase() skips all the tests of the class.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/test.sh (PULSE_SERVER unset)");
    // The waits for the microphone rest on this count, so a negative one stops the run here and
    // not as a timeout later.
    QVERIFY(dictation_audio::recording_streams() >= 0);
    QString error;
    const QByteArray speech =
        dictation_audio::speech(QStringLiteral("Buongiorno a tutti."), &error);
    QVERIFY2(!speech.isEmpty(), qPrintable(error));
    m_speech_ms = dictation_audio::duration_ms(speech);
    m_wav = m_dir.filePath(QStringLiteral("utterance.wav"));
    QVERIFY(dictation_audio::write_wav(m_wav, dictation_audio::silence(400) + speech));

    m_server = std::make_unique<FakeHttpServer>(
        [this](const HttpRequest &request) { return check_request(request); });
    qputenv("TRADUTTORE_SPEECH_URL", m_server->url("/v1/speech:recognize").toEncoded());
}

void TestDictationPipeline::init()
{
    // Set again each time, because one of the tests unsets it.
    qputenv("TRADUTTORE_SPEECH_KEY", kKey);
    m_problems.clear();
    // The server may hold streams that are not of this test, so the checks compare with this
    // number and not with zero.
    m_streams = dictation_audio::recording_streams();
    Services services = fake_services(true, std::make_shared<FakeTranslationState>());
    services.speech_recognizer = real_services().speech_recognizer;
    m_services = std::make_unique<ScopedServices>(std::move(services));
}

void TestDictationPipeline::cleanup()
{
    // Destroying a running QProcess kills its program, so the player first gets up to ten seconds
    // to finish the sentence.
    if (m_player) {
        m_player->waitForFinished(10000);
        m_player.reset();
    }
    m_services.reset();
    // Every dictation lets go of the microphone when it ends.
    QTRY_COMPARE(dictation_audio::recording_streams(), m_streams);
}

// Notes problems instead of asserting, since a failing test macro returns without a value. The
// answer goes out even after a failed check, so the job still ends and one_utterance() can report
// the whole list.
HttpResponse TestDictationPipeline::check_request(const HttpRequest &request)
{
    const auto expect = [this](bool ok, const QString &what) {
        if (!ok)
            m_problems << what;
    };
    expect(request.method == "POST", "method " + request.method);
    // The microphone is let go of before the audio is sent.
    expect(dictation_audio::recording_streams() == m_streams, "microphone open during the upload");
    expect(request.target == "/v1/speech:recognize", "target " + request.target);
    expect(request.headers.value("x-goog-api-key") == kKey, "key header");
    // A body that is not JSON gives an empty object, so the checks below fail one after the other
    // with a message each.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonObject config = body.value("config").toObject();
    expect(config.value("encoding") == "FLAC", "encoding");
    expect(config.value("sampleRateHertz") == 16000, "sampleRateHertz");
    expect(config.value("languageCode") == "it-IT", "languageCode");
    const QByteArray flac = QByteArray::fromBase64(
        body.value("audio").toObject().value("content").toString().toLatin1());
    expect(flac.startsWith("fLaC"), "FLAC magic");
    // With 1500 ms of speech, 1500 to 3000 ms pass. Leading silence that was captured counts
    // towards the 1500 ms of allowance, as m_speech_ms leaves it out.
    const auto [rate, ms] = flac_rate_and_ms(flac);
    expect(rate == 16000, QStringLiteral("FLAC rate %1").arg(rate));
    // The speech with its margins, cut at the pause after it.
    expect(ms >= m_speech_ms && ms <= m_speech_ms + 1500,
           QStringLiteral("%1 ms of audio for %2 ms of speech").arg(ms).arg(m_speech_ms));
    return m_answer;
}

void TestDictationPipeline::play_utterance()
{
    m_player = std::make_unique<QProcess>();
    m_player->start(QStringLiteral("paplay"), {"--device=micsink", m_wav});
    // A failure here leaves only this helper: the calling test goes on and fails at its own wait.
    QVERIFY(m_player->waitForStarted(5000));
}

void TestDictationPipeline::one_utterance_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("transcript"); // null when an error is expected
    QTest::addColumn<QString>("error");

    QTest::newRow("transcript")
        << json_answer(200, R"({"results":[{"alternatives":[{"transcript":"Buongiorno a tutti",)"
                            R"("confidence":0.92}]}],"totalBilledTime":"2s"})")
        << "Buongiorno a tutti" << QString();
    QTest::newRow("service error JSON")
        << json_answer(400, R"({"error":{"code":400,"message":"API key not valid. Please pass )"
                            R"(a valid API key.","status":"INVALID_ARGUMENT"}})")
        << QString()
        << "Errore nell'elaborazione dell'audio: la chiave impostata in TRADUTTORE_SPEECH_KEY non "
           "è valida: copiala di nuovo dalla console di Google Cloud (API e servizi, "
           "Credenziali). Risposta del servizio: API key not valid. Please pass a valid API key.";
    // The body is not JSON, so the message can only name the status code.
    QTest::newRow("HTTP 500") << json_answer(500, "Internal Server Error") << QString()
                              << "Errore nell'elaborazione dell'audio: il servizio ha risposto "
                                 "con il codice HTTP 500.";
    // A successful answer without results means that nothing was recognized, and is reported
    // without the prefix of the service errors.
    QTest::newRow("empty results")
        << json_answer(200, "{}") << QString() << "Impossibile capire l'audio";
}

void TestDictationPipeline::one_utterance()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, transcript);
    QFETCH(QString, error);
    m_answer = answer;
    // The server lives through all the tests, so requests are counted from here.
    const qsizetype requests_before = m_server->requests().size();

    VoiceInputThread job(QStringLiteral("it"));
    QSignalSpy results(&job, &VoiceInputThread::result);
    QSignalSpy errors(&job, &VoiceInputThread::error);
    // Declared after the job and the spies, so it is destroyed first and the thread has ended
    // before they go.
    StopOnExit stop{job};
    job.start();
    // Playing before the microphone is open would lose the start of the sentence.
    QTRY_COMPARE(dictation_audio::recording_streams(), m_streams + 1);
    play_utterance();

    // Waits for either signal, so an outcome of the wrong kind shows in the checks below and not
    // as a timeout.
    QTRY_COMPARE_WITH_TIMEOUT(results.size() + errors.size(), 1, 15000);
    QVERIFY(job.wait(5000));
    // One request and no more: a refused upload, such as the HTTP 500 row, is not sent again.
    QCOMPARE(m_server->requests().size(), requests_before + 1);
    QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join("; ")));
    if (transcript.isNull()) {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), error);
    } else {
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.at(0).at(0).toString(), transcript);
    }
}

void TestDictationPipeline::missing_key_fails_before_the_microphone_opens()
{
    qunsetenv("TRADUTTORE_SPEECH_KEY");
    const qsizetype requests_before = m_server->requests().size();
    VoiceInputThread job(QStringLiteral("it"));
    QSignalSpy errors(&job, &VoiceInputThread::error);
    QSignalSpy results(&job, &VoiceInputThread::result);
    StopOnExit stop{job};
    job.start();
    // The job fails at once, maybe before a wait on the spy could begin; it
    // needs nothing from this thread's loop.
    QVERIFY(job.wait(5000));
    QCOMPARE(errors.size(), 1);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY2(message.startsWith(QStringLiteral("Errore: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("TRADUTTORE_SPEECH_KEY")), qPrintable(message));
    QCOMPARE(results.size(), 0);
    QCOMPARE(m_server->requests().size(), requests_before);
}

void TestDictationPipeline::interrupted_while_waiting_reports_nothing()
{
    VoiceInputThread job(QStringLiteral("it"));
    QSignalSpy results(&job, &VoiceInputThread::result);
    QSignalSpy errors(&job, &VoiceInputThread::error);
    StopOnExit stop{job};
    job.start();
    // Makes the interruption fall into the capture and not before it.
    QTRY_COMPARE(dictation_audio::recording_streams(), m_streams + 1);

    job.requestInterruption();
    // The capture notices within one poll; seconds leave room for a busy machine.
    QVERIFY(job.wait(2000));
    // Delivers what may still be queued for this thread, so that a late report would be counted.
    QCoreApplication::processEvents();
    QCOMPARE(results.size() + errors.size(), 0);
}

void TestDictationPipeline::closing_the_window_while_waiting_ends_at_once()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->findChild<QPushButton *>("voice_input_button")->click();
    QTRY_COMPARE(dictation_audio::recording_streams(), m_streams + 1);

    // The job stops within the window's closing deadline: it is not abandoned.
    const int abandoned = process_exit::abandoned_count();
    window->close();
    window.reset();
    QCOMPARE(process_exit::abandoned_count(), abandoned);
}

QTEST_MAIN(TestDictationPipeline)
#include "tst_dictation_pipeline.moc"
