#include "speech/voice_listing.h"
#include "speech/voice_order.h"

#include <QtTest>

// The kept voice listing gives back exactly the voices it was made from,
// though it holds variants only as pieces.
class TestVoiceListing : public QObject {
    Q_OBJECT

private slots:
    void gives_back_every_voice_in_order();
    void variants_hang_under_their_base();
    void matches_as_the_whole_text_would_data();
    void matches_as_the_whole_text_would();
    void finds_a_voice_by_id_only_when_equal();
    void variants_share_their_base_languages();
    void keeps_no_text_of_the_engines_list();
    void equal_only_for_the_same_voices();
};

namespace {

// An espeak-ng-like list through speech-dispatcher (module, name, variant in
// the id), with the odd ones a real system has.
QList<VoiceInfo> sample_voices()
{
    const auto speechd = [](const QString &name, const QString &variant, QStringList languages) {
        return VoiceInfo{QStringLiteral("espeak-ng\t") + name + u'\t' + variant, name,
                         std::move(languages)};
    };
    QList<VoiceInfo> voices;
    voices.append(speechd(QStringLiteral("Italian"), QStringLiteral("none"), {"it"}));
    for (const char *variant : {"Adam", "Àlvaro", "klatt"})
        voices.append(speechd(QStringLiteral("Italian+") + QString::fromUtf8(variant),
                              QString::fromUtf8(variant), {"it"}));
    // A variant listed before its base.
    voices.append(speechd(QStringLiteral("Français+Adam"), QStringLiteral("Adam"), {"fr-fr"}));
    voices.append(speechd(QStringLiteral("Français"), QStringLiteral("none"), {"fr-fr"}));
    // A twin of a base: a voice of its own.
    voices.append(speechd(QStringLiteral("Italian"), QStringLiteral("other"), {"it"}));
    // A "+" with no base of that name and languages.
    voices.append(speechd(QStringLiteral("Solo+Uno"), QStringLiteral("Uno"), {"xx"}));
    voices.append(speechd(QStringLiteral("Italian+Adam"), QStringLiteral("Adam"), {"it", "en"}));
    // No languages at all; an engine whose id does not hold the name.
    voices.append(speechd(QStringLiteral("Muta"), QStringLiteral("none"), {}));
    voices.append({QStringLiteral("sapi:42"), QStringLiteral("Italian+Adam"), {"it"}});
    return voices;
}

} // namespace

void TestVoiceListing::gives_back_every_voice_in_order()
{
    const QList<VoiceInfo> voices = sample_voices();
    const VoiceListing listing(voices);
    QCOMPARE(listing.size(), voices.size());
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const VoiceInfo voice = listing.voice(i);
        QCOMPARE(voice.id, voices[i].id);
        QCOMPARE(voice.name, voices[i].name);
        QCOMPARE(voice.languages, voices[i].languages);
        QCOMPARE(listing.label(i), voice_label(voices[i]));
    }
    QVERIFY(VoiceListing(QList<VoiceInfo>{}).isEmpty());
}

void TestVoiceListing::variants_hang_under_their_base()
{
    const QList<VoiceInfo> voices = sample_voices();
    const VoiceListing listing(voices);
    const QList<int> expected = variant_parents(voices);
    for (qsizetype i = 0; i < voices.size(); ++i)
        QCOMPARE(listing.parent(i), expected[i]);
    QCOMPARE(listing.parent(1), 0);
    QCOMPARE(listing.parent(4), 5);
    QCOMPARE(listing.parent(6), -1);
    QCOMPARE(listing.parent(7), -1);
    // Also where the engine's id does not hold the name.
    QCOMPARE(listing.parent(voices.size() - 1), 0);
}

void TestVoiceListing::matches_as_the_whole_text_would_data()
{
    QTest::addColumn<QString>("typed");
    for (const char *typed : {"", "ital", "ITALIAN", "an+ad", "+adam", "alvaro", "ÀLV", "fr-fr",
                              "franc", "it", "en", "uno", "xx", "muta", "nothing", "klatt", "n+k"})
        QTest::newRow(typed) << QString::fromUtf8(typed);
}

void TestVoiceListing::matches_as_the_whole_text_would()
{
    QFETCH(QString, typed);
    const QList<VoiceInfo> voices = sample_voices();
    const VoiceListing listing(voices);
    const QString needle = fold_for_search(typed);
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const QString whole =
            fold_for_search(voices[i].name + u'\n' + voices[i].languages.join(u'\n'));
        QVERIFY2(listing.matches(i, needle) == whole.contains(needle), qPrintable(voices[i].name));
    }
}

void TestVoiceListing::finds_a_voice_by_id_only_when_equal()
{
    const QList<VoiceInfo> voices = sample_voices();
    const VoiceListing listing(voices);
    for (qsizetype i = 0; i < voices.size(); ++i) {
        for (qsizetype j = 0; j < voices.size(); ++j)
            QCOMPARE(listing.has_id(i, voices[j].id), voices[i].id == voices[j].id);
        QVERIFY(!listing.has_id(i, voices[i].id.chopped(1)));
        QVERIFY(!listing.has_id(i, voices[i].id + u'x'));
    }
}

void TestVoiceListing::variants_share_their_base_languages()
{
    const VoiceListing listing(sample_voices());
    // One list of languages for the base and its variants, not one each.
    QCOMPARE(listing.voice(1).languages.constData(), listing.voice(0).languages.constData());
    QCOMPARE(listing.voice(3).languages.constData(), listing.voice(0).languages.constData());
}

// The kept voices' texts are copies: one shared with the engine's full list
// would keep that list's memory in use among its freed voices.
void TestVoiceListing::keeps_no_text_of_the_engines_list()
{
    const QList<VoiceInfo> voices = sample_voices();
    const VoiceListing listing(voices);
    for (qsizetype i = 0; i < listing.size(); ++i) {
        const VoiceInfo kept = listing.voice(i);
        for (const VoiceInfo &given : voices) {
            QVERIFY(!kept.id.isSharedWith(given.id));
            QVERIFY(!kept.name.isSharedWith(given.name));
            for (const QString &language : kept.languages)
                for (const QString &given_language : given.languages)
                    QVERIFY(!language.isSharedWith(given_language));
        }
    }
}

void TestVoiceListing::equal_only_for_the_same_voices()
{
    QList<VoiceInfo> voices = sample_voices();
    QVERIFY(VoiceListing(voices) == VoiceListing(voices));
    QList<VoiceInfo> renamed = voices;
    renamed[1].id += u'2'; // another variant field, same name
    QVERIFY(!(VoiceListing(renamed) == VoiceListing(voices)));
    QList<VoiceInfo> fewer = voices;
    fewer.removeLast();
    QVERIFY(!(VoiceListing(fewer) == VoiceListing(voices)));
}

QTEST_GUILESS_MAIN(TestVoiceListing)
#include "tst_voice_listing.moc"
