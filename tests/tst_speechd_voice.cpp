#include "speech/engines/speechd/speechd_voice.h"

#include <QtTest>

// speech-dispatcher voice ids and listed voices, without the service.
class TestSpeechdVoice : public QObject {
    Q_OBJECT

private slots:
    void id_round_trip_data();
    void id_round_trip();
    void foreign_ids_rejected_data();
    void foreign_ids_rejected();
    void listed_voice_data();
    void listed_voice();
};

void TestSpeechdVoice::id_round_trip_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("variant");

    // An empty variant still counts as a part: the id keeps its second tab.
    QTest::newRow("plain") << "espeak-ng"
                           << "Italian"
                           << "";
    QTest::newRow("with variant") << "espeak-ng"
                                  << "Italian"
                                  << "f2";
    QTest::newRow("blanks, slashes and accents in names")
        << "voxin" << QString::fromUtf8("Ànna / Fürst (it)") << "b c";
    // Left unescaped, these tabs would yield more than three parts.
    QTest::newRow("tabs in every part") << "mod\tule"
                                        << "Ita\tlian"
                                        << "\t";
    // The module is a, backslash, t, which must not come back as a tab. The variant ends in a
    // backslash, which must not be taken for the start of an escape.
    QTest::newRow("backslashes and what looks like an escape") << "a\\t"
                                                               << "\\\\\\"
                                                               << "x\\";
    QTest::newRow("newlines and controls") << "m\n"
                                           << "n\r\x01"
                                           << "\x7f";
}

void TestSpeechdVoice::id_round_trip()
{
    QFETCH(QString, module);
    QFETCH(QString, name);
    QFETCH(QString, variant);
    const std::optional<SpeechdVoiceId> parsed =
        parse_speechd_voice_id(speechd_voice_id(module, name, variant));
    QVERIFY(parsed);
    QCOMPARE(parsed->module, module);
    QCOMPARE(parsed->name, name);
    QCOMPARE(parsed->variant, variant);
}

void TestSpeechdVoice::foreign_ids_rejected_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("empty") << "";
    QTest::newRow("a bare name") << "Italian";
    QTest::newRow("two parts") << "espeak-ng\tItalian";
    QTest::newRow("four parts") << "espeak-ng\tItalian\tf2\textra";
    // Module and name must not be empty, while the variant may be.
    QTest::newRow("no module") << "\tItalian\t";
    QTest::newRow("no name") << "espeak-ng\t\tf2";
    QTest::newRow("a dangling escape") << "espeak-ng\tItalian\\";
    // This id has three filled or allowed parts, so only the escape, a backslash before n, can be
    // the reason to refuse it.
    QTest::newRow("an unknown escape") << "espeak-ng\tIta\\nlian\t";
    // What the Qt engine uses as an id: base64, no separators.
    QTest::newRow("another engine's id") << "AAAAEABJAHQAYQBsAGkAYQBu";
}

void TestSpeechdVoice::foreign_ids_rejected()
{
    QFETCH(QString, id);
    QVERIFY(!parse_speechd_voice_id(id));
}

void TestSpeechdVoice::listed_voice_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("languages");

    QTest::newRow("a language") << "it" << QStringList{"it"};
    // The word "none" in the language field gives an empty list, not a language of that name.
    QTest::newRow("\"none\" is no language") << "none" << QStringList{};
    QTest::newRow("empty is no language") << "" << QStringList{};
}

void TestSpeechdVoice::listed_voice()
{
    QFETCH(QString, language);
    QFETCH(QStringList, languages);
    const VoiceInfo voice = make_speechd_voice(QStringLiteral("espeak-ng"),
                                               QStringLiteral("Italian"), language, QString());
    QCOMPARE(voice.name, QStringLiteral("Italian"));
    QCOMPARE(voice.languages, languages);
    // Checked first because the next line dereferences the result.
    QVERIFY(parse_speechd_voice_id(voice.id));
    QCOMPARE(parse_speechd_voice_id(voice.id)->name, QStringLiteral("Italian"));
}

QTEST_GUILESS_MAIN(TestSpeechdVoice)
#include "tst_speechd_voice.moc"
