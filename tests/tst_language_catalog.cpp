/*
 * Checks the table of language names and codes, and the two lookups over it: from a name to its
 * code, and from a translation service's own code back to the table's. Count and order are
 * compared with fixed expectations, and uniqueness is checked by taking the listed names through
 * the code map. The lookups are table-driven: a _data() function supplies rows, and the slot of
 * the same name fetches them by column. The tests share no state, so their order does not matter.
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
    void service_codes_data();
    void service_codes();
};

void TestLanguageCatalog::order_and_count()
{
    const QStringList names = make_language_names();
    QCOMPARE(names.size(), 103);
    const QStringList first_ten{"italiano", "inglese", "francese", "tedesco",  "spagnolo",
                                "croato",   "ceco",    "danese",   "olandese", "esperanto"};
    QCOMPARE(names.mid(0, 10), first_ten);
    QCOMPARE(names.last(), QStringLiteral("zulu"));
    // Not alphabetical: the table's own order.
    QCOMPARE(names.indexOf("ebraico"), names.indexOf("hawaiiano") + 1);
    // indexOf() gives -1 for a missing name. If hmong were missing, this would ask for ungherese
    // at position 0, which first_ten has already given to italiano, so an absent name cannot pass
    // by accident.
    QCOMPARE(names.indexOf("ungherese"), names.indexOf("hmong") + 1);
    QCOMPARE(names.indexOf("gallese"), names.indexOf("vietnamita") + 1);
    // Positions count from 0: with 103 names the last is at 102, so yiddish at 100 leaves one name
    // between it and zulu.
    QCOMPARE(names.indexOf("cinese (semplificato)"), 24);
    QCOMPARE(names.indexOf("yiddish"), 100);
}

void TestLanguageCatalog::names_and_codes_are_unique()
{
    const LanguageCodes codes = make_language_codes();
    QCOMPARE(codes.size(), 103);
    QSet<QString> distinct;
    for (const QString &name : make_language_names()) {
        // Asked before value(), which would return an empty string for a missing name and hide
        // which one it was.
        QVERIFY2(codes.contains(name), qPrintable(name));
        distinct.insert(codes.value(name));
    }
    // The set drops repeats, so two names sharing a code would leave at most 102 entries.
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
    // From here on the rows expect no match: letter case and blanks count, and the name is neither
    // trimmed nor simplified.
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
        QVERIFY(found.has_value());
        QCOMPARE(*found, code);
    }
}

void TestLanguageCatalog::service_codes_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("catalogue"); // null: not in the catalogue

    QTest::newRow("the catalogue's own") << "fr"
                                         << "fr";
    QTest::newRow("Google's Chinese") << "zh-CN"
                                      << "zh-cn";
    QTest::newRow("Google's legacy Hebrew") << "iw"
                                            << "iw";
    QTest::newRow("Hebrew as ISO writes it") << "he"
                                             << "iw";
    QTest::newRow("Javanese as ISO writes it") << "jv"
                                               << "jw";
    QTest::newRow("LibreTranslate's old Chinese") << "zt"
                                                  << "zh-tw";
    QTest::newRow("LibreTranslate's new Chinese") << "zh-Hans"
                                                  << "zh-cn";
    QTest::newRow("Norwegian Bokmål") << "nb"
                                      << "no";
    QTest::newRow("Filipino") << "fil"
                              << "tl";
    // The region is dropped here, while zh-CN keeps its own because the catalogue tells the two
    // Chinese scripts apart.
    QTest::newRow("Brazilian Portuguese") << "pt-BR"
                                          << "pt";
    QTest::newRow("three letters") << "HAW"
                                   << "haw";
    QTest::newRow("unknown") << "xx" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestLanguageCatalog::service_codes()
{
    QFETCH(QString, service);
    QFETCH(QString, catalogue);
    const QString code = catalogue_code_for(service);
    QCOMPARE(code, catalogue);
    // QString's comparison treats null and empty as equal, so the line above would accept either;
    // this one insists on null for an unknown code.
    QCOMPARE(code.isNull(), catalogue.isNull());
}

QTEST_APPLESS_MAIN(TestLanguageCatalog)
#include "tst_language_catalog.moc"
