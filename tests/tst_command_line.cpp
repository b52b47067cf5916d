/*
 * Checks the command line at two levels, each with a table of arguments and the answers they must
 * get. The first calls parse_command_line and compares the status, output, error and files it
 * returns; the second starts the built program without a display and compares what it prints and
 * its exit code. Qt Test runs each _data function before the test it is named after, then the test
 * once per row, so the column names and types must match the QFETCH lines. Rows share no state,
 * since each makes its own outcome or process.
 */
#include "app/command_line.h"

#include <QProcess>
#include <QtTest>

// The program's own options, as the parser sees the arguments, and the built
// program answering them where no display exists.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void answered_without_display_data();
    void answered_without_display();
};

void TestCommandLine::outcome_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_status"); // -1: the window opens
    // Only the beginning is given, as the help text goes on after its first line. An empty value
    // means that nothing may be printed.
    QTest::addColumn<QString>("output_starts");
    // Compared whole, unlike the output.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("files");

    const QString help = QStringLiteral("Uso: traduttore [opzioni] [file]\n");
    const QString version = QStringLiteral("traduttore %1\n").arg(APP_VERSION);
    // Builds the complete error text, so a row names just the problem: the program's name goes
    // before it and the hint about --help after it.
    const auto refusal = [](const QString &problem) {
        return QStringLiteral("traduttore: %1\nUsa \"traduttore --help\" per l'elenco delle "
                              "opzioni.\n")
            .arg(problem);
    };
    const QStringList none;
    QTest::newRow("no options -> window") << none << -1 << QString() << QString() << none;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString() << none;
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QString() << none;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QString() << none;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QString() << none;
    // "xcb" belongs to -platform, so it must neither count as a file nor keep --help from being
    // seen.
    QTest::newRow("help after a toolkit option")
        << QStringList{"-platform", "xcb", "--help"} << 0 << help << QString() << none;
    // Help wins over a mistake on the same line.
    QTest::newRow("help with an unknown option")
        << QStringList{"--colore", "--help"} << 0 << help << QString() << none;
    QTest::newRow("unknown long option") << QStringList{"--colore"} << 2 << QString()
                                         << refusal("opzione sconosciuta \"--colore\"") << none;
    // The message quotes the option up to the equals sign, so the expected error is the same as
    // for "--colore" alone.
    QTest::newRow("unknown option with a value")
        << QStringList{"--colore=rosso"} << 2 << QString()
        << refusal("opzione sconosciuta \"--colore\"") << none;
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << QString() << refusal("opzione sconosciuta \"-x\"") << none;
    // One dash and a word is one option, so "-revers" never reads as -v.
    QTest::newRow("single-dash word is one option")
        << QStringList{"-revers"} << 2 << QString() << refusal("opzione sconosciuta \"-revers\"")
        << none;
    // The option is last on the line, so no value can follow it. The file before it is not handed
    // on either: a refused line gives an empty list.
    QTest::newRow("toolkit option without its value")
        << QStringList{"testo.txt", "-platform"} << 2 << QString()
        << refusal("l'opzione \"-platform\" richiede un valore") << none;
    // --version does not win over a mistake as --help does: the extra argument turns the answer
    // into a refusal with no version printed.
    QTest::newRow("argument after --version") << QStringList{"--version", "extra"} << 2 << QString()
                                              << refusal("argomento inatteso \"extra\"") << none;
    QTest::newRow("a file") << QStringList{"testo.txt"} << -1 << QString() << QString()
                            << QStringList{"testo.txt"};
    // The toolkit's options and their values are not files.
    QTest::newRow("a file among toolkit options")
        << QStringList{"-style",       "fusion",        "--reverse", "-style=fusion",
                       "/tmp/a b.txt", "-qwindowtitle", "titolo"}
        << -1 << QString() << QString() << QStringList{"/tmp/a b.txt"};
    // The window refuses more than one; the line itself is not wrong.
    QTest::newRow("two files") << QStringList{"uno.txt", "due.txt"} << -1 << QString() << QString()
                               << QStringList{"uno.txt", "due.txt"};
    // The "--" ends the options and is itself left out of the files.
    QTest::newRow("a file that looks like an option, after --")
        << QStringList{"--", "-x.txt"} << -1 << QString() << QString() << QStringList{"-x.txt"};
}

void TestCommandLine::outcome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_status);
    QFETCH(QString, output_starts);
    QFETCH(QString, error);
    QFETCH(QStringList, files);

    // The parser expects the program's name first, as in argv; the rows leave it out.
    arguments.prepend(QStringLiteral("traduttore"));
    const CommandLineOutcome outcome = parse_command_line(arguments);
    // An unset status means that the program should go on to the window, which the tables write as
    // -1.
    QCOMPARE(outcome.exit_status.value_or(-1), exit_status);
    QVERIFY2(outcome.standard_output.startsWith(output_starts),
             qPrintable(outcome.standard_output));
    // Every text starts with an empty one, so the check above proves nothing for rows that expect
    // no output. This one makes them fail if anything was printed.
    QCOMPARE(outcome.standard_output.isEmpty(), output_starts.isEmpty());
    QCOMPARE(outcome.standard_error, error);
    QCOMPARE(outcome.files, files);
}

void TestCommandLine::answered_without_display_data()
{
    // The expected texts are bytes here, since they are compared with the raw output of a process.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QByteArray>("output_starts");
    QTest::addColumn<QByteArray>("error_starts");

    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << QByteArray("Uso: traduttore [opzioni] [file]\n") << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QByteArray("traduttore " APP_VERSION "\n") << QByteArray();
    QTest::newRow("unknown option")
        << QStringList{"--colore"} << 2 << QByteArray()
        << QByteArray("traduttore: opzione sconosciuta \"--colore\"\nUsa \"traduttore --help\"");
    // Shows that a wrong option after a toolkit option and its value is still refused before any
    // display is asked for. The expected text stops after the first line; the hint that follows is
    // not compared.
    QTest::newRow("after a toolkit option")
        << QStringList{"-style", "fusion", "-x"} << 2 << QByteArray()
        << QByteArray("traduttore: opzione sconosciuta \"-x\"\n");
    QTest::newRow("argument after --version")
        << QStringList{"--version", "extra"} << 2 << QByteArray()
        << QByteArray("traduttore: argomento inatteso \"extra\"\n");
    QTest::newRow("toolkit option without its value")
        << QStringList{"-platform"} << 2 << QByteArray()
        << QByteArray("traduttore: l'opzione \"-platform\" richiede un valore\n");
#ifndef Q_OS_WIN
    // The window itself, which needs a display: said in Italian, not aborted.
    const QByteArray no_display =
        "traduttore: non c'\xC3\xA8 uno schermo su cui aprire la finestra (nessun display "
        "grafico raggiungibile).\nPer tradurre dal terminale: traduttore --to LINGUA TESTO (vedi "
        "\"traduttore --help\").\n";
    // The parser accepts this line and gives no status, as the row "a file" above shows. The 2
    // expected here comes from the later attempt to open the window.
    QTest::newRow("a file to open in the window")
        << QStringList{"lettera.txt"} << 2 << QByteArray() << no_display;
    // The display is named on the command line, so removing the variables is not enough to cover
    // this case. The row relies on no server answering at that number.
    QTest::newRow("the window on a display that does not answer")
        << QStringList{"-display", ":8137"} << 2 << QByteArray() << no_display;
#endif
}

void TestCommandLine::answered_without_display()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QByteArray, output_starts);
    QFETCH(QByteArray, error_starts);

    // No display of any kind, as over ssh: the toolkit would abort in its own
    // English words if it were asked for one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Changes the copy given to the child process; the test's own environment stays as it was.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BUILT_PROGRAM), arguments);
    QVERIFY(program.waitForStarted(10000));
    // Also catches a program that opened a window or hung instead of answering: it would not end
    // within the 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    const QByteArray output = program.readAllStandardOutput();
    const QByteArray errors = program.readAllStandardError();
    // Comes before the exit code, which means nothing after a crash. An abort inside the toolkit
    // would show up here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exit_code);
    QVERIFY2(output.startsWith(output_starts), output);
    // Output and errors are both checked for being empty exactly when the row expects it, so a
    // refusal cannot also print to standard output, nor a help text to standard error.
    QCOMPARE(output.isEmpty(), output_starts.isEmpty());
    QVERIFY2(errors.startsWith(error_starts), errors);
    // Nothing of the toolkit's own before or after the sentence on the display.
    if (error_starts.endsWith("--help\").\n"))
        QCOMPARE(errors, error_starts);
    QCOMPARE(errors.isEmpty(), error_starts.isEmpty());
}

// Runs on a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
