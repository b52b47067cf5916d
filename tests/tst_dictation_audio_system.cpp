#include "support/dictation_audio.h"
#include "support/fake_http_server.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <signal.h>

// Dictation in the real window, run as a child process with the real
// recognizer, while its audio server dies, hangs or loses the microphone.
// Each case gets a server of its own. Whatever happens, the dictation ends
// with one clear outcome within a bound of seconds, the microphone is let go
// of, and the process lives on and closes cleanly.
class TestDictationAudioSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void faults_data();
    void faults();

private:
    QTemporaryDir m_dir;
    QString m_wav;
    std::unique_ptr<FakeHttpServer> m_server;
};

using dictation_audio::PrivateAudioServer;

namespace {

enum class Fault {
    KillWhileListening,
    KillWhileOpening,
    KillWhileOpeningAgain, // after a first dictation, so the audio engine is up
    HangWhileOpening,
    UnloadSource,
    SuspendAndResume,
};

const QString kBoxTitle = QStringLiteral("Errore riconoscimento vocale");
const QString kGone = QStringLiteral("Errore: il microfono non è più disponibile.");
const QString kHung = QStringLiteral(
    "Errore: il sistema audio non risponde: il microfono non si è aperto entro 5 secondi.");

// The program's window in a child process, followed through what it prints.
class Probe {
public:
    bool start(const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(CLOSING_PROBE), {});
        if (!m_process.waitForStarted(5000))
            return false;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).chopped(1);
        });
        return QTest::qWaitFor([this] { return !m_lines.isEmpty() || !running(); }, 10000) &&
               m_lines.value(0) == QStringLiteral("ready");
    }

    ~Probe()
    {
        if (running()) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void send(const QByteArray &command) { m_process.write(command + '\n'); }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }

    // What the user was shown: message boxes and texts of the input field.
    QStringList shown() const
    {
        QStringList lines;
        for (const QString &line : m_lines) {
            if (line.startsWith(QStringLiteral("box ")) ||
                line.startsWith(QStringLiteral("input ")))
                lines << line;
        }
        return lines;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

int streams_of(const Probe &probe, const PrivateAudioServer &server)
{
    return dictation_audio::recording_streams_of(probe.pid(), server.pulse_server());
}

// Whether the program listens on the server. The server lists a stream a
// moment before its client has it ready, and nothing outside shows that
// moment: a stream listed for half a second is taken as listening.
bool listening(const Probe &probe, const PrivateAudioServer &server)
{
    return QTest::qWaitFor([&] { return streams_of(probe, server) == 1; }, 10000) &&
           !QTest::qWaitFor([&] { return streams_of(probe, server) != 1; }, 500);
}

// Waits, bounded in real time, until the program has no recording stream on
// the server. Each look runs pactl, which costs as much as the wait between
// looks on a busy machine, so it looks a few times a second and counts the
// time spent looking. On failure it tells what it last saw (-1: pactl failed).
bool released(const Probe &probe, const PrivateAudioServer &server, int within_ms, QString *seen)
{
    QDeadlineTimer deadline(within_ms);
    int streams = -1;
    do {
        streams = streams_of(probe, server);
        if (streams == 0)
            return true;
    } while (!QTest::qWaitFor([&] { return deadline.hasExpired(); }, 200) &&
             !deadline.hasExpired());
    *seen = QStringLiteral("still %1 stream(s) after %2 ms; source outputs:\n%3")
                .arg(streams)
                .arg(within_ms)
                .arg(QString::fromLocal8Bit(server.pactl({"list", "source-outputs"})));
    return false;
}

// The virtual microphone's line of "pactl list short sources".
QByteArray source_state(const PrivateAudioServer &server)
{
    for (const QByteArray &line : server.pactl({"list", "short", "sources"}).split('\n')) {
        if (line.contains("\tvirtmic\t"))
            return line;
    }
    return {};
}

qsizetype speech_requests(const FakeHttpServer &server)
{
    return std::count_if(server.requests().begin(), server.requests().end(),
                         [](const HttpRequest &r) { return r.target.startsWith("/v1/speech"); });
}

} // namespace

Q_DECLARE_METATYPE(Fault)

void TestDictationAudioSystem::initTestCase()
{
    QString error;
    const QByteArray speech =
        dictation_audio::speech(QStringLiteral("Buongiorno a tutti."), &error);
    QVERIFY2(!speech.isEmpty(), qPrintable(error));
    m_wav = m_dir.filePath(QStringLiteral("utterance.wav"));
    QVERIFY(dictation_audio::write_wav(m_wav, dictation_audio::silence(400) + speech));

    m_server = std::make_unique<FakeHttpServer>([](const HttpRequest &request) {
        if (request.target.startsWith("/v1/speech:recognize"))
            return HttpResponse{
                200, R"({"results":[{"alternatives":[{"transcript":"Buongiorno a tutti"}]}]})"};
        return HttpResponse{200,
                            R"([[["Good morning","Buongiorno a tutti",null,null,1]],null,"it"])"};
    });
}

void TestDictationAudioSystem::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("shown"); // the one thing the user is shown
    QTest::addColumn<int>("min_ms");    // earliest outcome after the fault
    QTest::addColumn<int>("within_ms"); // latest outcome after the fault
    QTest::addColumn<bool>("transcribed");

    const QString box = QStringLiteral("box ") + kBoxTitle + '\t';
    QTest::newRow("server killed while listening")
        << Fault::KillWhileListening << box + kGone << 0 << 3000 << false;
    QTest::newRow("server killed while the microphone opens")
        << Fault::KillWhileOpening
        << box + QStringLiteral("Errore: nessun microfono disponibile nel sistema.") << 0 << 3000
        << false;
    // With the audio engine up, opening blocks for good on a server that died:
    // only the bound on opening ends it.
    QTest::newRow("server killed while the microphone opens again")
        << Fault::KillWhileOpeningAgain << box + kHung << 0 << 8000 << false;
    QTest::newRow("server hung while the microphone opens")
        << Fault::HangWhileOpening << box + kHung << 5000 << 8000 << false;
    QTest::newRow("microphone unloaded while listening")
        << Fault::UnloadSource << box + kGone << 0 << 3000 << false;
    QTest::newRow("microphone suspended and resumed")
        << Fault::SuspendAndResume << QStringLiteral("input Buongiorno a tutti") << 0 << 15000
        << true;
}

void TestDictationAudioSystem::faults()
{
    QFETCH(Fault, fault);
    QFETCH(QString, shown);
    QFETCH(int, min_ms);
    QFETCH(int, within_ms);
    QFETCH(bool, transcribed);

    PrivateAudioServer server;
    QVERIFY2(server.ok(), qPrintable(server.error()));
    const qsizetype requests_before = speech_requests(*m_server);

    QProcessEnvironment env = server.environment(QProcessEnvironment::systemEnvironment());
    env.insert("TRADUTTORE_SPEECH_KEY", "test-key");
    env.insert("TRADUTTORE_SPEECH_URL", m_server->url("/v1/speech:recognize").toString());
    env.insert("TRADUTTORE_TRANSLATE_URL", m_server->url("/translate_a/single").toString());
    Probe probe;
    QVERIFY(probe.start(env));

    const auto play_utterance = [&] {
        QProcess player;
        player.setProcessEnvironment(server.environment(QProcessEnvironment::systemEnvironment()));
        player.start(QStringLiteral("paplay"), {"--device=micsink", m_wav});
        return player.waitForFinished(15000) && player.exitCode() == 0;
    };
    qsizetype shown_before = 0;
    if (fault == Fault::KillWhileOpeningAgain) {
        probe.send("click voice_input_button");
        QVERIFY(listening(probe, server));
        QVERIFY(play_utterance());
        QTRY_COMPARE_WITH_TIMEOUT(probe.shown().size(), 1, 15000);
        QCOMPARE(probe.shown().at(0), QStringLiteral("input Buongiorno a tutti"));
        QTRY_COMPARE(streams_of(probe, server), 0);
        shown_before = 1;
    }

    const bool while_opening = fault == Fault::KillWhileOpening ||
                               fault == Fault::KillWhileOpeningAgain ||
                               fault == Fault::HangWhileOpening;
    if (while_opening)
        server.signal(SIGSTOP);
    probe.send("click voice_input_button");
    if (!while_opening)
        QVERIFY(listening(probe, server));

    QElapsedTimer clock;
    clock.start();
    switch (fault) {
    case Fault::KillWhileListening:
        server.signal(SIGKILL);
        break;
    case Fault::KillWhileOpening:
    case Fault::KillWhileOpeningAgain:
        // Nothing tells from outside when the job blocks on the stopped
        // server; it does at once after the click.
        QTest::qWait(1000);
        clock.restart();
        server.signal(SIGKILL);
        break;
    case Fault::HangWhileOpening:
        break;
    case Fault::UnloadSource:
        QVERIFY(!server.pactl({"unload-module", "module-remap-source"}).isNull());
        break;
    case Fault::SuspendAndResume:
        QVERIFY(!server.pactl({"suspend-source", "virtmic", "1"}).isNull());
        QTRY_VERIFY(source_state(server).contains("SUSPENDED"));
        // Held suspended a while, as an idle system does.
        QTest::qWait(1500);
        QVERIFY(!server.pactl({"suspend-source", "virtmic", "0"}).isNull());
        QTRY_VERIFY(!source_state(server).contains("SUSPENDED"));
        clock.restart();
        QVERIFY(play_utterance());
        break;
    }

    QTRY_VERIFY_WITH_TIMEOUT(probe.shown().size() > shown_before, within_ms + 5000);
    const qint64 elapsed = clock.elapsed();
    const QString outcome = probe.shown().at(shown_before);
    qInfo("outcome %lld ms after the fault: %s", elapsed, qPrintable(outcome));
    QCOMPARE(outcome, shown);
    QVERIFY2(elapsed >= min_ms && elapsed <= within_ms, qPrintable(QString::number(elapsed)));

    if (fault == Fault::HangWhileOpening)
        server.signal(SIGCONT);
    // Let go of, on a server still there to tell.
    const bool killed = fault == Fault::KillWhileListening || fault == Fault::KillWhileOpening ||
                        fault == Fault::KillWhileOpeningAgain;
    // A server that hung lets the given-up stream go once it has caught up,
    // which has taken up to about 20 s under sanitizers.
    if (!killed) {
        QString seen;
        QVERIFY2(released(probe, server, 45000, &seen), qPrintable(seen));
    }
    // Nothing of a failed dictation is sent.
    QCOMPARE(speech_requests(*m_server), requests_before + shown_before + (transcribed ? 1 : 0));

    // The process lives on and closes cleanly, having shown nothing more.
    QVERIFY(probe.running());
    probe.send("close");
    QVERIFY(probe.process().waitForFinished(5000));
    const QByteArray errors = probe.process().readAllStandardError();
    QVERIFY2(probe.process().exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(probe.process().exitCode(), 0);
    QVERIFY2(!errors.contains("QThread"), errors.constData());
    QCOMPARE(probe.shown().size(), shown_before + 1);
}

QTEST_GUILESS_MAIN(TestDictationAudioSystem)
#include "tst_dictation_audio_system.moc"
