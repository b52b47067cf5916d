/*
 * Feeds synthesized speech, silence, bursts and noise to UtteranceDetector and checks where it
 * cuts the utterance and how soon it completes. initTestCase makes two spoken samples once, and
 * the tests and their tables build PCM around them, so the position of the speech is known in
 * advance. Table-driven tests and the length-limit test go through feed_all, which runs a fresh
 * detector and copies its results into a Fed; the test of input after the end calls feed directly.
 */
#include "speech/utterance_detector.h"
#include "support/dictation_audio.h"

#include <QtTest>

using namespace dictation_audio;
using namespace utterance_tuning;

// Cuts one utterance out of PCM fed without a device.
class TestUtteranceDetector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void detects_one_utterance_data();
    void detects_one_utterance();
    void outcome_does_not_depend_on_piece_size_data();
    void outcome_does_not_depend_on_piece_size();
    void input_after_the_end_is_ignored();
    void speech_that_goes_on_is_cut_under_the_service_limit();

private:
    QByteArray m_sentence; // one sentence, quiet ends trimmed
    QByteArray m_word;     // a short word
};

namespace {

struct Fed {
    bool complete = false;
    QByteArray utterance;
    double end_ms = -1;  // where the detector placed the end of speech
    double done_ms = -1; // how much it had taken in when it completed
};

// Feeding stops after the piece that completes the utterance, so later input never reaches the
// detector here. The last piece is cut to what is left, which lets piece exceed the input. It must
// be above zero, or the loop would not advance.
Fed feed_all(const QByteArray &pcm, qsizetype piece)
{
    UtteranceDetector detector;
    for (qsizetype at = 0; at < pcm.size() && !detector.complete(); at += piece)
        detector.feed(QByteArrayView(pcm).sliced(at, std::min(piece, pcm.size() - at)));
    Fed fed;
    fed.complete = detector.complete();
    fed.utterance = detector.utterance();
    fed.end_ms = detector.speech_end_sample() * 1000.0 / kRate;
    fed.done_ms = detector.samples_fed() * 1000.0 / kRate;
    return fed;
}

} // namespace

void TestUtteranceDetector::initTestCase()
{
    // Qt Test runs this before the data functions, which read both samples. A skip or failure here
    // keeps the other tests from running without them.
    SKIP_WITHOUT_HOST_AUDIO_TOOLS();
    QString error;
    m_sentence =
        speech(QStringLiteral("Buongiorno, vorrei un caffè e una brioche, per favore."), &error);
    QVERIFY2(!m_sentence.isEmpty(), qPrintable(error));
    m_word = speech(QStringLiteral("grazie"), &error);
    QVERIFY2(!m_word.isEmpty(), qPrintable(error));
    // The tests use this word as speech in its own right, so it must outlast the minimum or it
    // would be dropped like the 80 ms burst.
    QVERIFY(duration_ms(m_word) > kMinSpeechMs);
}

void TestUtteranceDetector::detects_one_utterance_data()
{
    QTest::addColumn<QByteArray>("pcm");
    QTest::addColumn<bool>("complete");
    // Where the speech lies in pcm, when there is any.
    QTest::addColumn<double>("speech_from_ms");
    QTest::addColumn<double>("speech_to_ms");

    const double sentence = duration_ms(m_sentence);
    const double word = duration_ms(m_word);
    const QByteArray room = noise(1500, 150);

    QTest::newRow("silence only keeps waiting") << silence(6000) << false << 0.0 << 0.0;
    QTest::newRow("room noise only keeps waiting") << noise(6000, 150) << false << 0.0 << 0.0;
    QTest::newRow("click shorter than the minimum is dropped")
        << silence(500) + burst(80) + silence(3000) << false << 0.0 << 0.0;
    QTest::newRow("speech then pause")
        << silence(1000) + m_sentence + silence(2000) << true << 1000.0 << 1000.0 + sentence;
    // A detector that ended at the 400 ms gap would stop after the word, well before speech_to_ms.
    QTest::newRow("short gap inside speech stays one utterance")
        << silence(1000) + m_word + silence(400) + m_sentence + silence(2000) << true << 1000.0
        << 1000.0 + word + 400 + sentence;
    // 500 + 80 + 2000 puts the speech at 2580 ms; a cut starting at the burst would begin about
    // two seconds too early.
    QTest::newRow("click before speech is not kept")
        << silence(500) + burst(80) + silence(2000) + m_sentence + silence(2000) << true << 2580.0
        << 2580.0 + sentence;
    // Noise runs before, under and after the sentence, so the pause must be recognised in input
    // that never falls silent.
    QTest::newRow("speech in room noise ends on the pause")
        << room + mix(m_sentence, noise(int(sentence), 150, 2)) + noise(3000, 150, 3) << true
        << 1500.0 << 1500.0 + sentence;
    QTest::newRow("speech at once, no silence before")
        << m_sentence + silence(2000) << true << 0.0 << sentence;
}

void TestUtteranceDetector::detects_one_utterance()
{
    QFETCH(QByteArray, pcm);
    QFETCH(bool, complete);
    QFETCH(double, speech_from_ms);
    QFETCH(double, speech_to_ms);

    const Fed fed = feed_all(pcm, 320);
    QCOMPARE(fed.complete, complete);
    if (!complete) {
        QVERIFY(fed.utterance.isEmpty());
        return;
    }
    // The utterance is the speech with its margins, cut from the input as is.
    const qsizetype at = pcm.indexOf(fed.utterance);
    QVERIFY(at >= 0);
    const double start_ms = duration_ms(pcm.left(at));
    const double stop_ms = start_ms + duration_ms(fed.utterance);
    // Speech that starts sooner than the margin has less input to keep: for speech at 0 ms the cut
    // is expected at 0, not at a negative time.
    const double before = std::min(speech_from_ms, double(kKeepBeforeMs));
    QVERIFY2(std::abs(start_ms - (speech_from_ms - before)) <= 60,
             qPrintable(QStringLiteral("starts at %1 ms").arg(start_ms)));
    QVERIFY2(stop_ms >= speech_to_ms && stop_ms <= speech_to_ms + kKeepAfterMs + 300,
             qPrintable(QStringLiteral("stops at %1 ms").arg(stop_ms)));
    // It ends on the pause after the speech, not later.
    QVERIFY2(fed.end_ms >= speech_to_ms - 100 && fed.end_ms <= speech_to_ms + 300,
             qPrintable(QStringLiteral("speech ends at %1 ms").arg(fed.end_ms)));
    QVERIFY2(fed.done_ms <= fed.end_ms + kEndSilenceMs + 20,
             qPrintable(QStringLiteral("completed after %1 ms").arg(fed.done_ms)));
}

void TestUtteranceDetector::outcome_does_not_depend_on_piece_size_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("one byte") << 1;
    // 333 does not line up with the 320-byte frame, so frames straddle calls and the leftover
    // bytes must carry over to the next one.
    QTest::newRow("odd size") << 333;
    QTest::newRow("one frame") << 320;
    QTest::newRow("capture period") << 4096;
    // feed_all limits the piece to the input size, so this becomes a single call.
    QTest::newRow("all at once") << std::numeric_limits<int>::max();
}

void TestUtteranceDetector::outcome_does_not_depend_on_piece_size()
{
    QFETCH(int, piece);
    const QByteArray pcm = silence(700) + m_word + silence(300) + m_sentence + silence(1500);
    const Fed reference = feed_all(pcm, 320);
    QVERIFY(reference.complete);
    const Fed fed = feed_all(pcm, piece);
    QVERIFY(fed.complete);
    QCOMPARE(fed.utterance, reference.utterance);
    QCOMPARE(fed.end_ms, reference.end_ms);
}

void TestUtteranceDetector::input_after_the_end_is_ignored()
{
    UtteranceDetector detector;
    QVERIFY(detector.feed(silence(500) + m_word + silence(1000)));
    const QByteArray utterance = detector.utterance();
    // A finished detector still returns true, but the new speech must neither extend nor replace
    // the utterance.
    QVERIFY(detector.feed(m_sentence + silence(1000)));
    QCOMPARE(detector.utterance(), utterance);
}

void TestUtteranceDetector::speech_that_goes_on_is_cut_under_the_service_limit()
{
    // The service refuses a whole request of more than a minute of audio.
    static_assert(kMaxUtteranceMs <= 55000);
    QByteArray pcm = silence(1000);
    // The 70 s of input exceed the limit, and the 300 ms gaps are shorter than the 400 ms one that
    // must not end an utterance, so only the limit can end this one.
    while (duration_ms(pcm) < 70000)
        pcm += m_sentence + silence(300);
    const Fed fed = feed_all(pcm, 4096);
    QVERIFY(fed.complete);
    QCOMPARE(duration_ms(fed.utterance), double(kMaxUtteranceMs));
    // What was heard up to the limit, from its usual margin on.
    QCOMPARE(pcm.indexOf(fed.utterance), silence(1000 - kKeepBeforeMs).size());
    QVERIFY2(fed.done_ms <= 1000 - kKeepBeforeMs + kMaxUtteranceMs + 20,
             qPrintable(QStringLiteral("completed after %1 ms").arg(fed.done_ms)));
}

QTEST_GUILESS_MAIN(TestUtteranceDetector)
#include "tst_utterance_detector.moc"
