#include "app/text_files.h"

#include <QtTest>

class TestTextFiles : public QObject {
    Q_OBJECT

private slots:
    void first_invalid_byte_data();
    void first_invalid_byte();
    void decoding_data();
    void decoding();
};

void TestTextFiles::first_invalid_byte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("offset");

    QTest::newRow("empty") << QByteArray() << qsizetype(-1);
    QTest::newRow("ascii") << QByteArray("ciao\r\n") << qsizetype(-1);
    QTest::newRow("two-byte accents") << QByteArray("perch\xC3\xA9 cos\xC3\xAC") << qsizetype(-1);
    QTest::newRow("three-byte euro") << QByteArray("\xE2\x82\xAC 5") << qsizetype(-1);
    QTest::newRow("four-byte emoji") << QByteArray("a\xF0\x9F\x98\x80") << qsizetype(-1);
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << qsizetype(-1);
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx") << qsizetype(-1);
    QTest::newRow("latin-1 accent") << QByteArray("perch\xE9 cos\xEC") << qsizetype(5);
    QTest::newRow("stray continuation") << QByteArray("ab\x80") << qsizetype(2);
    QTest::newRow("lead without continuation") << QByteArray("\xC3(") << qsizetype(0);
    QTest::newRow("cut at the end") << QByteArray("ok\xE2\x82") << qsizetype(2);
    QTest::newRow("overlong slash") << QByteArray("x\xC0\xAF") << qsizetype(1);
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << qsizetype(0);
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << qsizetype(0);
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << qsizetype(0);
    QTest::newRow("five-byte lead") << QByteArray("\xF8\x88\x80\x80\x80") << qsizetype(0);
    QTest::newRow("0xFF") << QByteArray("abc\xFF") << qsizetype(3);
}

void TestTextFiles::first_invalid_byte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, offset);
    QCOMPARE(first_invalid_utf8(bytes), offset);
}

void TestTextFiles::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF"
                                                        "ciao")
                                          << QStringLiteral("\uFEFFciao");
    QTest::newRow("only a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << QStringLiteral("\uFEFF");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n");
    QTest::newRow("CR CR LF is two line ends")
        << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringLiteral("a\n\nb");
    QTest::newRow("accents") << QByteArray("perch\xC3\xA9") << QStringLiteral("perché");
    QTest::newRow("outside the BMP")
        << QByteArray("\xF0\x9F\x98\x80") << QString::fromUcs4(U"\U0001F600", 1);
}

void TestTextFiles::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decode_text(bytes), text);
}

QTEST_APPLESS_MAIN(TestTextFiles)
#include "tst_text_files.moc"
