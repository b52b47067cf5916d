#include "support/dictation_audio.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Closing the window must end the process at once and cleanly whatever the
// jobs are doing: status 0, no thread warning, no crash.
class TestClosing : public QObject {
    Q_OBJECT

private slots:
    void idle_window_closes();
    void close_while_translation_waits_on_a_silent_server();
    void close_while_dictation_waits_for_speech();
    void close_while_dictation_uploads_to_a_silent_server();
    void a_hung_voice_listing_is_left_behind();

private:
    void start_probe(QProcess &process, const QProcessEnvironment &env);
    void start_dictation(QProcess &process, const FakeHttpServer &speech_service);
    void expect_clean_exit(QProcess &process);
};

void TestClosing::start_probe(QProcess &process, const QProcessEnvironment &env)
{
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CLOSING_PROBE), {});
    QVERIFY(process.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.state() != QProcess::Running, 10000);
    QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
}

// The program with the speech service at the fake, its dictation button pressed.
void TestClosing::start_dictation(QProcess &process, const FakeHttpServer &speech_service)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TRADUTTORE_SPEECH_KEY", "test-key");
    env.insert("TRADUTTORE_SPEECH_URL", speech_service.url("/v1/speech:recognize").toString());
    start_probe(process, env);
    if (!QTest::currentTestFailed())
        process.write("click voice_input_button\n");
}

// Every job stopped when asked, within the deadline the window gives them
// all, and the process ended normally with status 0.
void TestClosing::expect_clean_exit(QProcess &process)
{
    QVERIFY(process.waitForFinished(10000));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!errors.contains("QThread"), errors.constData());
    const QByteArray output = process.readAllStandardOutput();
    QVERIFY2(output.contains("abandoned 0\n"), output.constData());
}

void TestClosing::idle_window_closes()
{
    QProcess process;
    start_probe(process, QProcessEnvironment::systemEnvironment());
    process.write("click exit_button\n");
    expect_clean_exit(process);
}

void TestClosing::close_while_translation_waits_on_a_silent_server()
{
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TRADUTTORE_TRANSLATE_URL", server.url("/translate_a/single").toString());
    QProcess process;
    start_probe(process, env);
    process.write("type input_text ciao mondo\nclick translate_button\n");
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    process.write("close\n");
    expect_clean_exit(process);
}

void TestClosing::close_while_dictation_waits_for_speech()
{
    SKIP_WITHOUT_HOST_AUDIO_TOOLS();
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/test.sh");
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
    const int before = dictation_audio::recording_streams();
    QVERIFY(before >= 0);
    QProcess process;
    start_dictation(process, server);
    // The microphone hears only silence: the job waits for speech for ever.
    QTRY_COMPARE_WITH_TIMEOUT(dictation_audio::recording_streams(), before + 1, 10000);
    process.write("close\n");
    expect_clean_exit(process);
    QVERIFY(server.requests().isEmpty());
}

void TestClosing::close_while_dictation_uploads_to_a_silent_server()
{
    SKIP_WITHOUT_HOST_AUDIO_TOOLS();
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/test.sh");
    QString error;
    const QByteArray speech =
        dictation_audio::speech(QStringLiteral("Buongiorno a tutti."), &error);
    QVERIFY2(!speech.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("utterance.wav"));
    QVERIFY(dictation_audio::write_wav(wav, dictation_audio::silence(400) + speech));

    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    const int before = dictation_audio::recording_streams();
    QVERIFY(before >= 0);
    QProcess process;
    start_dictation(process, server);
    QTRY_COMPARE_WITH_TIMEOUT(dictation_audio::recording_streams(), before + 1, 10000);
    QProcess player;
    player.start(QStringLiteral("paplay"), {"--device=micsink", wav});
    QVERIFY(player.waitForFinished(15000));
    // The utterance is in and uploading; the service never answers.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 15000);
    QCOMPARE(dictation_audio::recording_streams(), before);
    process.write("close\n");
    expect_clean_exit(process);
}

// The speech service hangs in a voice listing that ignores being asked to
// stop: the program gives up on it at the one deadline and ends at once, with
// the loop's status, rather than wait for ever or tear down under it.
void TestClosing::a_hung_voice_listing_is_left_behind()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CLOSING_PROBE_STUCK_LISTING", "1");
    QProcess process;
    start_probe(process, env);
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.state() != QProcess::Running, 10000);
    QCOMPARE(process.readLine().trimmed(), QByteArray("listing"));
    QElapsedTimer closing;
    closing.start();
    process.write("close\n");
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QByteArray output = process.readAllStandardOutput();
    QVERIFY2(output.contains("abandoned 0\nleft behind 1\n"), output.constData());
    // It waited for the listing, but only up to the deadline (3 s), with a
    // wide margin for a busy machine.
    QVERIFY2(closing.elapsed() < 15000, qPrintable(QString::number(closing.elapsed())));
}

QTEST_GUILESS_MAIN(TestClosing)
#include "tst_closing.moc"
