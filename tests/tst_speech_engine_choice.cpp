/*
 * Checks that each registered read-aloud engine has its own name and a factory, and that
 * make_speech_engine() follows the environment variable named by kSpeechEngineSetting. That
 * variable belongs to the whole process, so a row sets it before asking for an engine and
 * cleanup() removes it afterwards. A name that matches no engine still gives an object, and the
 * refusal comes out of its say().
 */
#include "speech/engines/qt/qt_speech_engine.h"
#include "speech/speech_engine_registry.h"

#include <QtTest>
#include <memory>

// The read-aloud engine is chosen at run time, in one place, by name.
class TestSpeechEngineChoice : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, even one that failed halfway, so no setting leaks
    // into the next.
    void cleanup() { qunsetenv(kSpeechEngineSetting); }
    void every_engine_registers_once_with_a_factory();
    void the_setting_picks_the_engine_data();
    void the_setting_picks_the_engine();
};

void TestSpeechEngineChoice::every_engine_registers_once_with_a_factory()
{
    QStringList names;
    for (const SpeechEngineEntry &engine : speech_engines()) {
        QVERIFY(engine.make);
        QVERIFY(!names.contains(engine.name));
        names << engine.name;
    }
    // Qt TextToSpeech is built everywhere, and the default is one of this build's.
    QVERIFY(names.contains(QStringLiteral("qt")));
    QVERIFY2(names.contains(default_speech_engine()), qPrintable(names.join(u',')));
}

void TestSpeechEngineChoice::the_setting_picks_the_engine_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("qt"); // a Qt TextToSpeech engine is made
    QTest::addColumn<bool>("refused");
    QTest::newRow("qt") << QByteArray("qt") << true << false;
    // Matching ignores case and surrounding blanks: " Qt " must pick the same engine as "qt".
    QTest::newRow("case and blanks") << QByteArray(" Qt ") << true << false;
    QTest::newRow("no such engine") << QByteArray("sapi5") << false << true;
}

void TestSpeechEngineChoice::the_setting_picks_the_engine()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, qt);
    QFETCH(bool, refused);
    qputenv(kSpeechEngineSetting, setting);
    const std::unique_ptr<SpeechEngine> engine = make_speech_engine();
    QVERIFY(engine);
    QCOMPARE(dynamic_cast<QtSpeechEngine *>(engine.get()) != nullptr, qt);
    // The message must quote the setting's problem and also list "qt", a name that would work.
    if (refused) {
        const SpeechResult<void> said = engine->say(QStringLiteral("ciao"));
        QVERIFY(!said);
        QCOMPARE(said.kind(), SpeechFailure::Unavailable);
        QVERIFY2(said.message().startsWith(QStringLiteral("il valore di TRADUTTORE_TTS_ENGINE non "
                                                          "è un motore di sintesi vocale")),
                 qPrintable(said.message()));
        QVERIFY2(said.message().contains(QStringLiteral("qt")), qPrintable(said.message()));
    }
}

QTEST_MAIN(TestSpeechEngineChoice)
#include "tst_speech_engine_choice.moc"
