#include "app/services.h"
#include "speech/engines/qt/qt_speech_engine.h"
#include "speech/tts_thread.h"
#include "support/fake_services.h"
#include "support/sink_recorder.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextToSpeech>

// The engine used where speech-dispatcher is not the backend, tried here
// through Qt's own speech-dispatcher plugin.
class TestQtSpeechEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_and_speaks_a_voice_aloud();
    void unknown_voice_fails();

private:
    Services qt_speech() const
    {
        Services s = no_services();
        // A factory, not an instance: each call builds a new engine, and every other service stays
        // as no_services() left it.
        s.speech_engine = [] {
            return std::make_unique<QtSpeechEngine>(QStringLiteral("speechd"));
        };
        return s;
    }
    QString m_italian;
};

void TestQtSpeechEngine::initTestCase()
{
    // A skip raised in initTestCase() skips every test of the class, so a machine without audio
    // reports no failure.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/audio-env.sh");
    if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
        QSKIP("Qt's speech-dispatcher plugin is not installed");
}

void TestQtSpeechEngine::lists_and_speaks_a_voice_aloud()
{
    QtSpeechEngine engine(QStringLiteral("speechd"));
    const SpeechResult<QList<VoiceInfo>> listed = engine.voices();
    QVERIFY2(listed, qPrintable(listed.message()));
    const QList<VoiceInfo> &voices = *listed;
    QVERIFY2(!voices.isEmpty(), "Qt TextToSpeech listed no speech-dispatcher voice");
    QVERIFY2(voices.first().languages.value(0).startsWith(QStringLiteral("it")),
             qPrintable(voice_label(voices.first())));

    ScopedServices services(qt_speech());
    SinkRecorder recorder;
    QVERIFY(recorder.start());
    TTSThread job(QStringLiteral("Buongiorno a tutti."), voices.first().id, 150);
    QSignalSpy finished(&job, &TTSThread::finished);
    QSignalSpy error(&job, &TTSThread::error);
    job.start();
    QVERIFY(job.wait(30000));
    QCOMPARE(error.size(), 0);
    QCOMPARE(finished.size(), 1);
    QTRY_VERIFY(recorder.loud_span_ms() > 0 && recorder.quiet_tail_ms() >= 300);
    QVERIFY2(recorder.loud_rms() > 1000, qPrintable(QString::number(recorder.loud_rms())));
}

void TestQtSpeechEngine::unknown_voice_fails()
{
    ScopedServices services(qt_speech());
    TTSThread job(QStringLiteral("Ciao"), QStringLiteral("not a voice"), 150);
    QSignalSpy error(&job, &TTSThread::error);
    job.start();
    QVERIFY(job.wait(30000));
    QCOMPARE(error.size(), 1);
    QVERIFY2(error.first().first().toString().startsWith(QStringLiteral("Errore sintesi vocale: ")),
             qPrintable(error.first().first().toString()));
}

QTEST_MAIN(TestQtSpeechEngine)
#include "tst_qt_speech_engine.moc"
