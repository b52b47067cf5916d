#include "platform/background_job.h"
#include "speech/speech_engine_registry.h"
#include "speech/speech_rate.h"
#include "support/fake_speech_engine.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

// What every read-aloud engine promises the jobs, checked over each engine
// this build registers and the fake the window tests use. A row skips, saying
// why, where an engine lacks what a check needs (a capability, what the
// platform has).
class TestSpeechEngineContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();

    void voices_are_listed();
    void unknown_voice_is_not_installed_data();
    void unknown_voice_is_not_installed();
    void rates_across_the_range_are_accepted();
    void stop_while_speaking();
    void watchdog_ends_a_speech_that_outlasts_it();
    void unreachable_service_fails_the_listing();

private:
    const SpeechEngineEntry &entry() const;
    // Why this row skips a check that needs capability; empty when it has it.
    QString lacking(EngineCapability capability, const char *what) const;
    std::unique_ptr<SpeechEngine> make_engine() const;
    // Runs work on a thread of its own, where the engine is made and used:
    // the Qt engine lives on its thread, and interruption means nothing on
    // the main one.
    bool on_worker(const std::function<void(SpeechEngine &)> &work) const;

    std::shared_ptr<FakeSpeechState> m_fake;
};

namespace {

const QString kLongText =
    QStringLiteral("Questa è una lettura lunga, che nessuna voce finisce in pochi secondi. ")
        .repeated(30);

} // namespace

namespace {

const QString kFake = QStringLiteral("contract-fake");
std::shared_ptr<FakeSpeechState> g_fake_state;

} // namespace

void TestSpeechEngineContract::initTestCase_data()
{
    using enum EngineCapability;
    register_speech_engine({
        .name = kFake,
        .capabilities = unsigned(ListVoices) | unsigned(SetRate) | unsigned(Stop),
        .make = [] { return std::make_unique<FakeSpeechEngine>(g_fake_state); },
    });
    QTest::addColumn<QString>("engine");
    for (const SpeechEngineEntry &engine : speech_engines())
        QTest::newRow(qPrintable(engine.name)) << engine.name;
}

const SpeechEngineEntry &TestSpeechEngineContract::entry() const
{
    QFETCH_GLOBAL(QString, engine);
    const SpeechEngineEntry *found = find_speech_engine(engine);
    Q_ASSERT(found);
    return *found;
}

QString TestSpeechEngineContract::lacking(EngineCapability capability, const char *what) const
{
    return entry().can(capability)
               ? QString()
               : QStringLiteral("%1 cannot %2").arg(entry().name, QLatin1StringView(what));
}

// Skips the check (QSKIP returns from the function it is written in).
#define REQUIRE_CAPABILITY(capability, what)                                                       \
    do {                                                                                           \
        if (const QString why = lacking(capability, what); !why.isEmpty())                         \
            QSKIP(qPrintable(why));                                                                \
    } while (false)

void TestSpeechEngineContract::init()
{
    const bool fake = entry().name == kFake;
    if (!fake && qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/audio-env.sh");
    if (const QString missing = entry().missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_fake = std::make_shared<FakeSpeechState>();
    m_fake->voices = {{QStringLiteral("v-alfa"), QStringLiteral("Alfa"), {QStringLiteral("it")}},
                      {QStringLiteral("v-beta"), QStringLiteral("Beta"), {QStringLiteral("en")}}};
    // Speech that never ends by itself, as on a speaker that plays in real time.
    m_fake->gated = true;
    g_fake_state = m_fake;
    // Where the platform is known to have no voice (Wine's SAPI), the stage
    // says so and says why; elsewhere a missing voice is a failure.
    const QString no_voices = qEnvironmentVariable("TRADUTTORE_TEST_NO_VOICES_BECAUSE");
    if (!fake && !no_voices.isEmpty()) {
        SpeechResult<QList<VoiceInfo>> listed = QList<VoiceInfo>{};
        QVERIFY(on_worker([&](SpeechEngine &engine) { listed = engine.voices(); }));
        if (!listed || listed->isEmpty())
            QSKIP(qPrintable(no_voices + QStringLiteral(": ") + listed.message()));
    }
}

std::unique_ptr<SpeechEngine> TestSpeechEngineContract::make_engine() const
{
    return entry().make();
}

bool TestSpeechEngineContract::on_worker(const std::function<void(SpeechEngine &)> &work) const
{
    const std::unique_ptr<QThread> worker = background::make_thread([this, &work] {
        const std::unique_ptr<SpeechEngine> engine = make_engine();
        work(*engine);
    });
    worker->start();
    return worker->wait(60000);
}

void TestSpeechEngineContract::voices_are_listed()
{
    REQUIRE_CAPABILITY(EngineCapability::ListVoices, "list its voices");
    SpeechResult<QList<VoiceInfo>> listed = Failure(SpeechFailure::Unexpected, QString());
    QVERIFY(on_worker([&](SpeechEngine &engine) { listed = engine.voices(); }));
    QVERIFY2(listed, qPrintable(listed.message()));
    QVERIFY(!listed->isEmpty());
    QSet<QString> ids;
    for (const VoiceInfo &voice : *listed) {
        QVERIFY2(!voice.name.isEmpty(), qPrintable(voice.id));
        ids.insert(voice.id);
    }
    QCOMPARE(ids.size(), listed->size());
}

void TestSpeechEngineContract::unknown_voice_is_not_installed_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("not an id of any engine") << "Italian";
    QTest::newRow("a voice's name, not its id") << "Alfa";
}

void TestSpeechEngineContract::unknown_voice_is_not_installed()
{
    QFETCH(QString, id);
    SpeechResult<void> selected;
    QVERIFY(on_worker([&](SpeechEngine &engine) { selected = engine.select_voice(id); }));
    QVERIFY(!selected);
    // Only this kind makes the kept voice list be read again.
    QCOMPARE(selected.kind(), SpeechFailure::NotInstalled);
    QVERIFY(!selected.message().isEmpty());
}

void TestSpeechEngineContract::rates_across_the_range_are_accepted()
{
    REQUIRE_CAPABILITY(EngineCapability::SetRate, "set a rate");
    QStringList failures;
    QVERIFY(on_worker([&](SpeechEngine &engine) {
        const SpeechResult<QList<VoiceInfo>> listed = engine.voices();
        if (!listed || listed->isEmpty()) {
            failures << QStringLiteral("no voice: ") + listed.message();
            return;
        }
        if (const SpeechResult<void> selected = engine.select_voice(listed->first().id); !selected)
            failures << selected.message();
        for (const int speed : {kMinSpeed, kNormalSpeed, kMaxSpeed}) {
            if (const SpeechResult<void> rate = engine.set_rate(speed); !rate)
                failures << QString::number(speed) + QStringLiteral(": ") + rate.message();
        }
    }));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
}

void TestSpeechEngineContract::stop_while_speaking()
{
    REQUIRE_CAPABILITY(EngineCapability::Stop, "stop");
    SpeechResult<void> spoken;
    QStringList failures;
    qint64 waited_ms = -1;
    QVERIFY(on_worker([&](SpeechEngine &engine) {
        const SpeechResult<QList<VoiceInfo>> listed = engine.voices();
        if (!listed || listed->isEmpty()) {
            failures << QStringLiteral("no voice: ") + listed.message();
            return;
        }
        if (const SpeechResult<void> selected = engine.select_voice(listed->first().id); !selected)
            failures << selected.message();
        if (const SpeechResult<void> said = engine.say(kLongText); !said)
            failures << said.message();
        // The job is asked to stop while its text is being spoken.
        QThread::currentThread()->requestInterruption();
        QElapsedTimer timer;
        timer.start();
        spoken = engine.wait_until_spoken(120000);
        waited_ms = timer.elapsed();
        engine.stop();
    }));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(!spoken);
    QCOMPARE(spoken.kind(), SpeechFailure::Interrupted);
    // Noticed within a poll or so, not at the end of the speech (bound of seconds).
    QVERIFY2(waited_ms < 5000, qPrintable(QString::number(waited_ms)));
}

void TestSpeechEngineContract::watchdog_ends_a_speech_that_outlasts_it()
{
    SpeechResult<void> spoken;
    QStringList failures;
    QVERIFY(on_worker([&](SpeechEngine &engine) {
        const SpeechResult<QList<VoiceInfo>> listed = engine.voices();
        if (!listed || listed->isEmpty()) {
            failures << QStringLiteral("no voice: ") + listed.message();
            return;
        }
        if (const SpeechResult<void> selected = engine.select_voice(listed->first().id); !selected)
            failures << selected.message();
        if (const SpeechResult<void> said = engine.say(kLongText); !said)
            failures << said.message();
        // Some minutes of speech against a watchdog of 1.5 s.
        spoken = engine.wait_until_spoken(1500);
        engine.stop();
    }));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QVERIFY(!spoken);
    QCOMPARE(spoken.kind(), SpeechFailure::TimedOut);
    // Rounded up, never understated.
    QCOMPARE(spoken.message(), QStringLiteral("la lettura non è terminata entro 2 secondi"));
}

void TestSpeechEngineContract::unreachable_service_fails_the_listing()
{
    REQUIRE_CAPABILITY(EngineCapability::PointAtService, "be pointed at another speech service");
    const QByteArray variable = entry().service_variable;
    const QByteArray saved = qgetenv(variable.constData());
    qputenv(variable.constData(), entry().unreachable_service);
    SpeechResult<QList<VoiceInfo>> listed = QList<VoiceInfo>{};
    SpeechResult<void> selected;
    const bool ended = on_worker([&](SpeechEngine &engine) {
        listed = engine.voices();
        selected = engine.select_voice(QStringLiteral("espeak-ng\tItalian\tnone"));
    });
    if (saved.isNull())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), saved);
    QVERIFY(ended);
    // Not an empty list: a failure the voice list asks again after.
    QVERIFY(!listed);
    QCOMPARE(listed.kind(), SpeechFailure::Unreachable);
    // Nor is the voice "not installed": the kept list stays.
    QVERIFY(!selected);
    QCOMPARE(selected.kind(), SpeechFailure::Unreachable);
}

QTEST_MAIN(TestSpeechEngineContract)
#include "tst_speech_engine_contract.moc"
