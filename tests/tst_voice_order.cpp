/*
 * Checks order_voices and engine_rate_percent against tables of inputs and expected results. For
 * the order, voices_from turns compact text rows into VoiceInfo values, order_voices sorts that
 * list in place, and names_of reduces it to names for comparison. The rate test compares a single
 * number per row.
 */
#include "speech/speech_rate.h"
#include "speech/voice_order.h"

#include <QtTest>

// The voice list's order and the speed-to-rate mapping, without a speech
// service.
class TestVoiceOrder : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void rate_data();
    void rate();
};

namespace {

// "name:lang1,lang2" -> a voice with that name and those languages.
QList<VoiceInfo> voices_from(const QStringList &rows)
{
    QList<VoiceInfo> voices;
    for (const QString &row : rows) {
        // "Multi:fr,it" gives the name "Multi" and the languages "fr" and "it". "Due:" leaves an
        // empty text, which needs its own case because split would return one empty language
        // instead of none.
        const QString languages = row.section(u':', 1);
        voices.append({QStringLiteral("id-") + row, row.section(u':', 0, 0),
                       languages.isEmpty() ? QStringList() : languages.split(u',')});
    }
    return voices;
}

QStringList names_of(const QList<VoiceInfo> &voices)
{
    QStringList names;
    for (const VoiceInfo &voice : voices)
        names.append(voice.name);
    return names;
}

} // namespace

void TestVoiceOrder::order_data()
{
    QTest::addColumn<QStringList>("voices");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Italian first, however written")
        << QStringList{"Anna:en", "Bruno:it", "Carla:IT-it", "Dario:it_CH", "Elena:de"}
        << QStringList{"Bruno", "Carla", "Dario", "Elena", "Anna"};
    QTest::newRow("a voice with Italian among its languages counts as Italian")
        << QStringList{"Zeta:en", "Multi:fr,it"} << QStringList{"Multi", "Zeta"};
    QTest::newRow("look-alike codes are not Italian")
        << QStringList{"Ito:ita", "Itx:itx", "Vera:it"} << QStringList{"Vera", "Ito", "Itx"};
    // Comparing names by case would put "Zoe" before "carlo", as capitals have lower codes.
    QTest::newRow("then by language, then by name ignoring case")
        << QStringList{"bea:fr", "Alba:fr", "Zoe:de", "carlo:de"}
        << QStringList{"carlo", "Zoe", "Alba", "bea"};
    QTest::newRow("no languages sort before any language")
        << QStringList{"Uno:en", "Due:"} << QStringList{"Due", "Uno"};
    // The names differ only in case and so tie; the sort must be stable to keep them in input
    // order.
    QTest::newRow("equal keys keep the engine's order")
        << QStringList{"Voce:en", "voce:en", "VOCE:en"} << QStringList{"Voce", "voce", "VOCE"};
    QTest::newRow("empty list") << QStringList{} << QStringList{};
}

void TestVoiceOrder::order()
{
    QFETCH(QStringList, voices);
    QFETCH(QStringList, expected);
    QList<VoiceInfo> list = voices_from(voices);
    order_voices(list);
    QCOMPARE(names_of(list), expected);
}

void TestVoiceOrder::rate_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("rate");

    QTest::newRow("slowest speed is the slowest rate") << kMinSpeed << -100;
    QTest::newRow("normal speed is the engine's default") << kNormalSpeed << 0;
    QTest::newRow("fastest speed") << kMaxSpeed << 60;
    // This row and the next fit a normal speed of 150: 100 lies 50 below it and gives -50, while
    // 225 lies 75 above it and gives 75 * 2 / 5 = 30.
    QTest::newRow("below normal: one step per speed") << 100 << -50;
    QTest::newRow("above normal: two steps per five") << 225 << 30;
    // Two above normal is 2 * 2 / 5 = 0.8, which is cut to 0 rather than rounded to 1.
    QTest::newRow("above normal rounds toward normal") << 152 << 0;
    QTest::newRow("under the range is clamped") << 0 << -100;
    QTest::newRow("over the range is clamped") << 1000 << 60;
}

void TestVoiceOrder::rate()
{
    QFETCH(int, speed);
    QFETCH(int, rate);
    QCOMPARE(engine_rate_percent(speed), rate);
}

QTEST_GUILESS_MAIN(TestVoiceOrder)
#include "tst_voice_order.moc"
