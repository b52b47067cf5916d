/*
 * Checks split_into_chunks and progress_after_chunk against fixed tables and one long generated
 * text. Limits are counted in code points, so helpers build text outside the BMP and measure
 * chunks through UCS-4 instead of QString::size(). The splitting tables, like the long text, also
 * require the joined chunks to equal the input, so a cut may neither drop nor alter a character.
 */
#include "translation/chunking.h"

#include <QtTest>

class TestChunking : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once per
    // row, so the two names must stay paired.
    void chunk_sizes_data();
    void chunk_sizes();
    void no_pair_split_outside_bmp();
    void cut_points_data();
    void cut_points();
    void long_text_is_cut_at_sentence_ends();
    void progress_table_data();
    void progress_table();
    void progress_rounding_quirks_data();
    void progress_rounding_quirks();
};

namespace {

// Each character takes two UTF-16 units, so astral(5000) has size() 10000 but counts as 5000 code
// points.
QString astral(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QString::fromUcs4(U"\U0001F600", 1);
    return s;
}

QList<int> code_point_sizes(const QStringList &chunks)
{
    QList<int> sizes;
    for (const QString &c : chunks)
        sizes.append(int(c.toUcs4().size()));
    return sizes;
}

} // namespace

void TestChunking::chunk_sizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes");

    QTest::newRow("one character") << "a" << QList<int>{1};
    QTest::newRow("5000 -> one chunk") << QString(5000, 'a') << QList<int>{5000};
    QTest::newRow("5001 -> 5000 + 1") << QString(5001, 'a') << QList<int>{5000, 1};
    QTest::newRow("15000 -> three") << QString(15000, 'a') << QList<int>{5000, 5000, 5000};
    QTest::newRow("5000 outside the BMP -> one chunk") << astral(5000) << QList<int>{5000};
    QTest::newRow("5001 outside the BMP") << astral(5001) << QList<int>{5000, 1};
    QTest::newRow("blanks are cut like text") << QString(5003, ' ') << QList<int>{5000, 3};
}

void TestChunking::chunk_sizes()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    const QStringList chunks = split_into_chunks(text);
    QCOMPARE(code_point_sizes(chunks), sizes);
    QCOMPARE(chunks.join(QString()), text);
}

void TestChunking::no_pair_split_outside_bmp()
{
    // A pair straddling the 5000th position stays whole in the second chunk.
    const QString text = QString(4999, 'a') + astral(2);
    // The text has 5001 code points: the first chunk takes the 4999 letters and one whole pair,
    // the second chunk the other pair.
    const QStringList chunks = split_into_chunks(text);
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(chunks[0].size(), 5001); // 4999 + one surrogate pair
    QVERIFY(chunks[0].back().isLowSurrogate());
    QVERIFY(chunks[1].front().isHighSurrogate());
}

void TestChunking::cut_points_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("chunks");

    QTest::newRow("at the last sentence end")
        << "Uno due. Tre quattro cinque." << 20 << QStringList{"Uno due. ", "Tre quattro cinque."};
    // The first 15 characters hold a blank after "tre", yet the cut comes after "Uno. ": a
    // sentence end wins over a later blank.
    QTest::newRow("sentence end before a later blank")
        << "Uno. Due tre quattro" << 15 << QStringList{"Uno. ", "Due tre quattro"};
    QTest::newRow("question and exclamation marks")
        << "Come va? Bene! Grazie mille" << 16 << QStringList{"Come va? Bene! ", "Grazie mille"};
    QTest::newRow("full stops of Chinese")
        << QString::fromUtf8("你好。我很好。谢谢你们大家") << 8
        << QStringList{QString::fromUtf8("你好。我很好。"), QString::fromUtf8("谢谢你们大家")};
    QTest::newRow("after a line break")
        << "riga uno\nriga due e tre" << 15 << QStringList{"riga uno\n", "riga due e tre"};
    QTest::newRow("after the last blank")
        << "parola altra parola ancora" << 15 << QStringList{"parola altra ", "parola ancora"};
    QTest::newRow("no blank: at the limit")
        << "abcdefghijklmnopqrstuvwxyz" << 10 << QStringList{"abcdefghij", "klmnopqrst", "uvwxyz"};
    // Position 10 falls between the e and its accent, so the cut moves back to 9.
    QTest::newRow("a combining mark stays with its letter")
        << QStringLiteral("aaaaaaaaae\u0301bbb") << 10
        << QStringList{"aaaaaaaaa", QStringLiteral("e\u0301bbb")};
    QTest::newRow("an emoji sequence stays whole")
        << QString::fromUtf8("aaaaaaaaa👍🏽bb") << 10
        << QStringList{"aaaaaaaaa", QString::fromUtf8("👍🏽bb")};
    // All 15 code points form one grapheme, leaving no boundary to move back to, so the cut falls
    // inside it at 10.
    const QString marks = QStringLiteral("a") + QString(14, QChar(0x0301));
    QTest::newRow("one grapheme longer than a chunk")
        << marks << 10 << QStringList{marks.left(10), marks.mid(10)};
    QTest::newRow("fits: one chunk") << "Uno. Due." << 9 << QStringList{"Uno. Due."};
}

void TestChunking::cut_points()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, chunks);
    const QStringList got = split_into_chunks(text, limit);
    QCOMPARE(got, chunks);
    QCOMPARE(got.join(QString()), text);
}

void TestChunking::long_text_is_cut_at_sentence_ends()
{
    // Sentences of varied length with words outside the BMP, some paragraphs.
    QString text;
    // The i % 37 filler varies the sentence length, so sentence ends don't line up with the limit.
    for (int i = 0; text.size() < 60000; ++i) {
        text += QStringLiteral("Frase numero ") + QString::number(i) + QStringLiteral(" con ") +
                QString(i % 37, u'x') + QString::fromUtf8(" 😀 parole");
        text += i % 11 == 0 ? QStringLiteral(".\n") : QStringLiteral(". ");
    }
    const QStringList chunks = split_into_chunks(text);
    QCOMPARE(chunks.join(QString()), text);
    QVERIFY(chunks.size() > 1);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        QVERIFY(chunks[i].toUcs4().size() <= 5000);
        if (i + 1 < chunks.size()) {
            QVERIFY2(chunks[i].endsWith(u". ") || chunks[i].endsWith(u".\n"),
                     qPrintable(chunks[i].right(20)));
            // No sentence here reaches 70 code points, so the last sentence end within 5000 always
            // lies above 4800; a lower size means an earlier one was taken. The final chunk is
            // exempt, as it holds whatever remains.
            QVERIFY(chunks[i].toUcs4().size() > 4800);
        }
    }
}

void TestChunking::progress_table_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("1") << 1 << QList<int>{100};
    QTest::newRow("2") << 2 << QList<int>{50, 100};
    // Percentages are truncated, not rounded: 2 of 3 is 66.
    QTest::newRow("3") << 3 << QList<int>{33, 66, 100};
    QTest::newRow("4") << 4 << QList<int>{25, 50, 75, 100};
    QTest::newRow("5") << 5 << QList<int>{20, 40, 60, 80, 100};
    QTest::newRow("6") << 6 << QList<int>{16, 33, 50, 66, 83, 100};
    QTest::newRow("7") << 7 << QList<int>{14, 28, 42, 57, 71, 85, 100};
}

void TestChunking::progress_table()
{
    QFETCH(int, n);
    QFETCH(QList<int>, values);
    QList<int> got;
    // k counts finished chunks from 1, so the last call has k equal to n and must give 100.
    for (int k = 1; k <= n; ++k)
        got.append(progress_after_chunk(k, n));
    QCOMPARE(got, values);
}

void TestChunking::progress_rounding_quirks_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("percent");
    // In double arithmetic 29 / 100 * 100 comes just below 29 and truncates to 28. Integer 29 *
    // 100 / 100 would give 29 and fail this row.
    QTest::newRow("29/100 -> 28") << 29 << 100 << 28;
    QTest::newRow("57/100 -> 56") << 57 << 100 << 56;
    QTest::newRow("58/100 -> 57") << 58 << 100 << 57;
    QTest::newRow("29/50 -> 57") << 29 << 50 << 57;
    QTest::newRow("30/100 -> 30") << 30 << 100 << 30;
    QTest::newRow("last of 1000 -> 100") << 1000 << 1000 << 100;
}

void TestChunking::progress_rounding_quirks()
{
    QFETCH(int, k);
    QFETCH(int, n);
    QFETCH(int, percent);
    QCOMPARE(progress_after_chunk(k, n), percent);
}

// No application object is created, since these tests need no event loop.
QTEST_APPLESS_MAIN(TestChunking)
#include "tst_chunking.moc"
