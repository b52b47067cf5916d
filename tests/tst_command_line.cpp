#include "app/command_line.h"

#include <QtTest>

// The program's own options, as the parser sees the arguments.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
};

void TestCommandLine::outcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_status"); // -1: the window opens
    QTest::addColumn<QString>("output_starts");
    QTest::addColumn<QString>("error");

    const QString help = QStringLiteral("Uso: traduttore [opzioni]\n");
    const QString version = QStringLiteral("traduttore %1\n").arg(APP_VERSION);
    QTest::newRow("no options -> window") << QStringList{} << -1 << QString() << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString();
    // Before the toolkit has taken out its options, help must still win.
    QTest::newRow("help after a toolkit option")
        << QStringList{"-platform", "xcb", "--help"} << 0 << help << QString();
    QTest::newRow("unknown long option")
        << QStringList{"--colore"} << 2 << QString()
        << QStringLiteral("traduttore: opzione sconosciuta \"--colore\"\n"
                          "Usa \"traduttore --help\" per l'elenco delle opzioni.\n");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << QString()
        << QStringLiteral("traduttore: opzione sconosciuta \"-x\"\n"
                          "Usa \"traduttore --help\" per l'elenco delle opzioni.\n");
    // One dash and a word is one option, so "-reverse" never reads as -v.
    QTest::newRow("single-dash word is one option")
        << QStringList{"-reverse"} << 2 << QString()
        << QStringLiteral("traduttore: opzione sconosciuta \"-reverse\"\n"
                          "Usa \"traduttore --help\" per l'elenco delle opzioni.\n");
    QTest::newRow("a file name is not taken")
        << QStringList{"testo.txt"} << 2 << QString()
        << QStringLiteral("traduttore: argomento inatteso \"testo.txt\"\n"
                          "Usa \"traduttore --help\" per l'elenco delle opzioni.\n");
}

void TestCommandLine::outcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_status);
    QFETCH(QString, output_starts);
    QFETCH(QString, error);

    arguments.prepend(QStringLiteral("traduttore"));
    const CommandLineOutcome outcome = parse_command_line(arguments);
    QCOMPARE(outcome.exit_status.value_or(-1), exit_status);
    QVERIFY2(outcome.standard_output.startsWith(output_starts),
             qPrintable(outcome.standard_output));
    QCOMPARE(outcome.standard_output.isEmpty(), output_starts.isEmpty());
    QCOMPARE(outcome.standard_error, error);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
