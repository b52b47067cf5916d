#include "translation/chunking.h"

#include <QtTest>

class TestChunking : public QObject {
    Q_OBJECT

private slots:
    void chunk_sizes_data();
    void chunk_sizes();
    void no_pair_split_outside_bmp();
    void progress_table_data();
    void progress_table();
    void progress_rounding_quirks_data();
    void progress_rounding_quirks();
};

namespace {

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
    const QStringList chunks = split_into_chunks(text);
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(chunks[0].size(), 5001); // 4999 + one surrogate pair
    QVERIFY(chunks[0].back().isLowSurrogate());
    QVERIFY(chunks[1].front().isHighSurrogate());
}

void TestChunking::progress_table_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("1") << 1 << QList<int>{100};
    QTest::newRow("2") << 2 << QList<int>{50, 100};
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
    for (int k = 1; k <= n; ++k)
        got.append(progress_after_chunk(k, n));
    QCOMPARE(got, values);
}

void TestChunking::progress_rounding_quirks_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("percent");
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

QTEST_APPLESS_MAIN(TestChunking)
#include "tst_chunking.moc"
