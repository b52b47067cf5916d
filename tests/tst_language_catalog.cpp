/*
 * Pins down the language table by its order, its size and its exact-match lookup. The table comes
 * in two forms, an ordered list of names and a map from name to code, and the tests check that
 * both cover the same 103 languages. Each test builds the table afresh, so no state passes between
 * them and they can run in any order.
 */
#include "translation/language_catalog.h"

#include <QtTest>

class TestLanguageCatalog : public QObject {
    Q_OBJECT

private slots:
    void order_and_count();
    void names_and_codes_are_unique();
    void lookup_data();
    void lookup();
};

void TestLanguageCatalog::order_and_count()
{
    const QStringList names = make_language_names();
    // Comes first because a failed QCOMPARE leaves the function, so last() below never meets an
    // empty list. A language added to the table changes this count, and shifts positions 24 and
    // 100 if it goes in before them.
    QCOMPARE(names.size(), 103);
    const QStringList first_ten{"italiano", "inglese", "francese", "tedesco",  "spagnolo",
                                "croato",   "ceco",    "danese",   "olandese", "esperanto"};
    QCOMPARE(names.mid(0, 10), first_ten);
    QCOMPARE(names.last(), QStringLiteral("zulu"));
    // Not alphabetical: the table's own order.
    QCOMPARE(names.indexOf("ebraico"), names.indexOf("hawaiiano") + 1);
    QCOMPARE(names.indexOf("ungherese"), names.indexOf("hmong") + 1);
    QCOMPARE(names.indexOf("gallese"), names.indexOf("vietnamita") + 1);
    QCOMPARE(names.indexOf("cinese (semplificato)"), 24);
    QCOMPARE(names.indexOf("yiddish"), 100);
}

void TestLanguageCatalog::names_and_codes_are_unique()
{
    const LanguageCodes codes = make_language_codes();
    QCOMPARE(codes.size(), 103);
    // 103 names make at most 103 insertions, so a full set proves that no name is repeated and no
    // two names share a code. A single shared code would leave 102.
    QSet<QString> distinct;
    for (const QString &name : make_language_names()) {
        QVERIFY2(codes.contains(name), qPrintable(name));
        distinct.insert(codes.value(name));
    }
    QCOMPARE(distinct.size(), 103);
}

void TestLanguageCatalog::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code"); // empty: no code

    QTest::newRow("italiano") << "italiano"
                              << "it";
    QTest::newRow("kurdish in English words") << "kurdish (kurmanji)"
                                              << "ku";
    QTest::newRow("simplified Chinese lower case") << "cinese (semplificato)"
                                                   << "zh-cn";
    QTest::newRow("traditional Chinese") << "cinese (tradizionale)"
                                         << "zh-tw";
    QTest::newRow("Hebrew legacy iw") << "ebraico"
                                      << "iw";
    QTest::newRow("Javanese legacy jw") << "giavanese"
                                        << "jw";
    QTest::newRow("Filipino tl") << "filippino"
                                 << "tl";
    QTest::newRow("three letters haw") << "hawaiiano"
                                       << "haw";
    QTest::newRow("three letters ceb") << "cebuano"
                                       << "ceb";
    QTest::newRow("three letters hmn") << "hmong"
                                       << "hmn";
    // The next three rows differ from a real name only in letter case or in one blank: the lookup
    // neither folds case nor trims.
    QTest::newRow("other letter case") << "Italiano"
                                       << "";
    QTest::newRow("trailing blank") << "italiano "
                                    << "";
    QTest::newRow("inner blank changed") << "kurdish  (kurmanji)"
                                         << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLanguageCatalog::lookup()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    const std::optional<QString> found = lookup_language_code(make_language_codes(), name);
    if (code.isEmpty()) {
        QVERIFY(!found.has_value());
    } else {
        // Guards the dereference below, since reading an empty optional is undefined behaviour.
        QVERIFY(found.has_value());
        QCOMPARE(*found, code);
    }
}

QTEST_APPLESS_MAIN(TestLanguageCatalog)
#include "tst_language_catalog.moc"
