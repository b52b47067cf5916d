/*
 * Starts the built program as a child process and checks what a user or a script would see:
 * standard output, standard error, exit code and the requests that reached a fake service. The
 * usual path is an environment from keyless() or clean_environment(), a call to run(), then
 * comparisons on the returned Run and on the requests the fake recorded. Tests that must act while
 * the program is alive, or redirect one of its streams, drive QProcess themselves. The fakes
 * answer from this thread's event loop, so once the program is started a wait for an answer must
 * spin that loop: a blocking wait would leave the program without one. Exit codes checked here are
 * 0 for success, 1 for a failure, 2 for a wrong command line and 130 after Ctrl+C.
 */
#include "support/fake_http_server.h"
#include "support/fake_libretranslate.h"
#include "support/ocr_pictures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#endif

// The built program translating in a terminal (--to), run as a process
// against loopback fakes of the services.
class TestTerminalTranslation : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Qt Test pairs a slot with the one named like it plus _data: the _data slot fills the table
    // first, then the test runs once for each row.
    void translates_data();
    void translates();
    void refusals_data();
    void refusals();
    void detects_the_source_with_every_engine();
    void long_text_in_chunks();
    void progress_only_on_a_terminal();
    void keyless_routes();
    void settings_from_the_configuration_file_data();
    void settings_from_the_configuration_file();
    void interrupted();
    void output_that_cannot_be_written();
    void lists_the_languages();
    void reads_a_picture();
    void maps_no_window_library();
};

namespace {

// The keyless endpoint: "[TL] text", with the language it found in [2].
HttpResponse bracketed(const HttpRequest &request)
{
    // With tl=en and the text "ciao" the body is [[["[en] ciao","originale"]],null,"fr"]. The
    // language is "fr" whatever the text was, so a test that asks for detection has to expect
    // French.
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    const QString text = u'[' + query.queryItemValue(QStringLiteral("tl")) + QStringLiteral("] ") +
                         fake_google::web_text(request);
    QJsonArray segments;
    segments.append(QJsonArray{text, QStringLiteral("originale")});
    return {200, QJsonDocument(QJsonArray{segments, QJsonValue(), QStringLiteral("fr")})
                     .toJson(QJsonDocument::Compact)};
}

// What one run left behind. The defaults describe a failure, so a program that never started or
// had to be killed cannot pass for one that ended with code 0.
struct Run {
    int exit_code = -1;
    QProcess::ExitStatus exit_status = QProcess::CrashExit;
    QByteArray output;
    QByteArray errors;
};

QProcessEnvironment clean_environment()
{
    // The child gets the machine's environment, since it may need paths and the like from it,
    // minus what would change the results from one machine to another.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: the terminal needs none.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    // keys() returns a list of its own, so removing entries inside the loop does not disturb the
    // iteration. Matching the prefix covers settings added later too.
    for (const QString &name : env.keys()) {
        if (name.startsWith(u"TRADUTTORE_"))
            env.remove(name);
    }
    return env;
}

// An environment in which the one setting is the translation address, pointed at the fake. Callers
// add further settings to the result. The path matters: it is what tells the program's endpoints
// apart in these tests, such as /translate_a/single and /translate_a/t.
QProcessEnvironment keyless(const FakeHttpServer &server,
                            const QString &path = QStringLiteral("/translate_a/single"))
{
    QProcessEnvironment env = clean_environment();
    env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_URL"), server.url(path).toString());
    return env;
}

// Runs the program while this thread's event loop serves the fakes.
Run run(const QStringList &arguments, const QProcessEnvironment &env, const QByteArray &input = {})
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BUILT_PROGRAM), arguments);
    // Still holds its failing defaults here; both early returns below hand it back like that, with
    // empty output and errors.
    Run done;
    if (!program.waitForStarted(10000))
        return done;
    program.write(input);
    // Ends standard input once the written bytes have gone out. A program reading its text from
    // there waits for this end; without it the run would last until the timeout.
    program.closeWriteChannel();
    // The spy's wait runs the event loop, and the fake server answers from that loop.
    // QProcess::waitForFinished() would block it, and the program would wait for an answer that
    // could not be sent.
    QSignalSpy finished(&program, &QProcess::finished);
    if (!finished.wait(30000)) {
        // A program that hangs is ended and reaped here, so it does not outlive the test or get
        // destroyed while still running.
        program.kill();
        program.waitForFinished(5000);
        return done;
    }
    done.exit_code = program.exitCode();
    done.exit_status = program.exitStatus();
    done.output = program.readAllStandardOutput();
    done.errors = program.readAllStandardError();
    return done;
}

// Reads one parameter from the request's address with its percent escapes fully decoded, so it can
// be compared with plain text. A parameter that is absent comes back as an empty string, the same
// as one that is present but empty.
QString query_value(const HttpRequest &request, const char *name)
{
    return QUrlQuery(QUrl(QString::fromLatin1(request.target)))
        .queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

} // namespace

// Qt Test calls this before every test function and every data row, so an address set in the shell
// that started the tests does not last into any of them.
void TestTerminalTranslation::init()
{
    // Every run reads the configuration file of this test's own folder, if any.
    qunsetenv("TRADUTTORE_TRANSLATE_URL");
}

void TestTerminalTranslation::translates_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");  // on standard input
    // Left empty, no file is written. Otherwise translates() replaces the argument FILE with the
    // real path, which is not known while the table is built.
    QTest::addColumn<QByteArray>("file");   // the content of the file named FILE
    QTest::addColumn<QString>("sent");      // q as the service read it
    QTest::addColumn<QString>("languages"); // "sl tl"
    QTest::addColumn<QByteArray>("output");

    // Two arguments, "ciao" and "a tutti", become the one text "ciao a tutti". With no --from the
    // source sent is "it", here and in the other rows that leave it out.
    QTest::newRow("words joined by blanks") << QStringList{"-t", "en", "ciao", "a tutti"}
                                            << QByteArray() << QByteArray() << "ciao a tutti"
                                            << "it en" << QByteArray("[en] ciao a tutti\n");
    QTest::newRow("names in any case, long options with =")
        << QStringList{"--to=Inglese", "--from", "FRANCESE", "bonjour"} << QByteArray()
        << QByteArray() << "bonjour"
        << "fr en" << QByteArray("[en] bonjour\n");
    // The codes are matched without regard to case but sent in the service's own spelling: ZH-CN
    // goes out as zh-CN and EN as en.
    QTest::newRow("codes in any case") << QStringList{"--to", "ZH-CN", "-s", "EN", "hello"}
                                       << QByteArray() << QByteArray() << "hello"
                                       << "en zh-CN" << QByteArray("[zh-CN] hello\n");
    // The three BOM bytes and the last CR LF vanish, the inner CR LF becomes one LF, and the line
    // end after the output is the program's own. The è checks that the bytes are read as UTF-8.
    QTest::newRow("standard input: BOM dropped, CR LF read as LF, the last line end dropped")
        << QStringList{"-t", "de"}
        << QByteArray("\xEF\xBB\xBF"
                      "prima riga\r\nè seconda\r\n")
        << QByteArray() << QString::fromUtf8("prima riga\nè seconda") << "it de"
        << QByteArray("[de] prima riga\nè seconda\n");
    // The emoji takes four bytes in UTF-8 and two units in a QString, so a conversion that handled
    // single units would damage it on the way in or out.
    QTest::newRow("a file, as the window reads it")
        << QStringList{"-t", "en", "--file", "FILE"} << QByteArray()
        << QByteArray("riga uno\r\nriga due 😀\n") << QString::fromUtf8("riga uno\nriga due 😀")
        << "it en" << QByteArray("[en] riga uno\nriga due \xF0\x9F\x98\x80\n");
    QTest::newRow("after --, a word that looks like an option")
        << QStringList{"-t", "en", "--", "-x"} << QByteArray() << QByteArray() << "-x"
        << "it en" << QByteArray("[en] -x\n");
}

void TestTerminalTranslation::translates()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, file);
    QFETCH(QString, sent);
    QFETCH(QString, languages);
    QFETCH(QByteArray, output);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("testo.txt"));
    if (!file.isEmpty()) {
        // Lives in this inner block so that its destructor flushes and closes it before the
        // program opens the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        arguments.replace(arguments.indexOf(QStringLiteral("FILE")), path);
    }
    FakeHttpServer server(bracketed);
    const Run done = run(arguments, keyless(server), input);
    // Compared first: when a run fails, the test log then shows the program's own message and not
    // just a missing translation.
    QCOMPARE(done.errors, QByteArray());
    QCOMPARE(done.output, output);
    QCOMPARE(done.exit_status, QProcess::NormalExit);
    QCOMPARE(done.exit_code, 0);
    // Each row's text is short enough for one chunk, so a second request would mean a needless
    // retry or a wrong split.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(fake_google::web_text(server.requests().first()), sent);
    QCOMPARE(query_value(server.requests().first(), "sl") + u' ' +
                 query_value(server.requests().first(), "tl"),
             languages);
}

void TestTerminalTranslation::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    // Applied on top of keyless(), so a row can also replace the fake's address, as "nothing
    // listening" does.
    QTest::addColumn<QStringList>("settings"); // NAME=value
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("errors");

    // Builds the full message for a wrong command line: the problem, then the pointer to --help.
    // These rows go with exit code 2; failures met later have a single line and code 1.
    const auto usage = [](const QString &problem) {
        return QStringLiteral("traduttore: %1\nUsa \"traduttore --help\" per l'elenco delle "
                              "opzioni.\n")
            .arg(problem);
    };
    // A good translation, given to rows that should fail without the service's help. If one of
    // them did reach the fake and succeed, "x" would show up on standard output and the row would
    // fail.
    const HttpResponse fine = fake_google::web_translation({"x"});
    const QStringList none;
    QTest::newRow("no --to") << QStringList{"--from", "en", "hello"} << QByteArray() << none << fine
                             << 2 << usage("manca la lingua di destinazione (--to LINGUA)");
    QTest::newRow("an unknown language")
        << QStringList{"-t", "klingon", "ciao"} << QByteArray() << none << fine << 2
        << usage("lingua sconosciuta \"klingon\" (l'elenco: \"traduttore --list-languages\")");
    // "italian" lacks only the last letter of "italiano", which shows that a name must match
    // whole: neither a prefix nor the English name is accepted.
    QTest::newRow("a name that is only close")
        << QStringList{"-t", "en", "-s", "italian", "ciao"} << QByteArray() << none << fine << 2
        << usage("lingua sconosciuta \"italian\" (l'elenco: \"traduttore --list-languages\")");
    QTest::newRow("auto as the target")
        << QStringList{"-t", "auto", "ciao"} << QByteArray() << none << fine << 2
        << usage("\"auto\" vale solo per la lingua di origine (--from)");
    QTest::newRow("--to without its value")
        << QStringList{"ciao", "--to"} << QByteArray() << none << fine << 2
        << usage("l'opzione \"--to\" richiede un valore");
    QTest::newRow("an unknown option")
        << QStringList{"-t", "en", "--colore", "ciao"} << QByteArray() << none << fine << 2
        << usage("opzione sconosciuta \"--colore\"");
    // a.txt and a.png are never created. The expected answer is the usage error and not "File non
    // trovato", so the options have to be judged before any file is opened.
    QTest::newRow("--file and --image together")
        << QStringList{"-t", "en", "--file", "a.txt", "--image", "a.png"} << QByteArray() << none
        << fine << 2 << usage("il testo viene da --file o da --image, non da entrambi");
    QTest::newRow("a picture in an unknown language")
        << QStringList{"-t", "en", "-s", "auto", "--image", "a.png"} << QByteArray() << none << fine
        << 2 << usage("con --image serve la lingua del testo (--from LINGUA), non \"auto\"");
    // Without --from the source is Italian, a known language, so this row gets past the check of
    // the row above and fails on the file itself, with code 1.
    QTest::newRow("a missing picture")
        << QStringList{"-t", "en", "--image", "MISSING"} << QByteArray() << none << fine << 1
        << "traduttore: File non trovato.\n";
    QTest::newRow("text and --file together")
        << QStringList{"-t", "en", "--file", "a.txt", "ciao"} << QByteArray() << none << fine << 2
        << usage("argomento inatteso \"ciao\" (il testo viene da --file)");

    QTest::newRow("blank text") << QStringList{"-t", "en"} << QByteArray(" \n\t\n") << none << fine
                                << 1 << "traduttore: Inserisci un testo da tradurre.\n";
    // One character over the limit of 100.000. The text is refused whole, not cut to fit.
    QTest::newRow("more than the input holds")
        << QStringList{"-t", "en"} << QByteArray(100001, 'a') << none << fine << 1
        << "traduttore: Il campo di testo accetta al massimo 100.000 caratteri: il testo non è "
           "stato inserito.\n";
    // "ciao " fills bytes 0 to 4, so the wrong byte 0xFF stands at offset 5, the number the
    // message must give.
    QTest::newRow("standard input not UTF-8")
        << QStringList{"-t", "en"} << QByteArray("ciao \xFF") << none << fine << 1
        << "traduttore: Lo standard input non è testo UTF-8 valido: sequenza non valida a 5 byte "
           "dall'inizio (byte 0xFF).\n";
    QTest::newRow("a missing file") << QStringList{"-t", "en", "--file", "MISSING"} << QByteArray()
                                    << none << fine << 1 << "traduttore: File non trovato.\n";
    QTest::newRow("the service fails")
        << QStringList{"-t", "en", "ciao"} << QByteArray() << none << HttpResponse{500, "no"} << 1
        << "traduttore: Errore di traduzione: il servizio ha risposto con l'errore HTTP 500.\n";
    // The fake gives the same 429 page to whatever it is asked, so trying another route cannot
    // help and the advice is all that is left to print.
    QTest::newRow("every route blocked")
        << QStringList{"-t", "en", "ciao"} << QByteArray() << none << fake_google::block_page(429)
        << 1
        << "traduttore: Errore di traduzione: il servizio gratuito di Google Traduttore ha "
           "rifiutato per ora le richieste da questo computer (HTTP 429). Lo evita una chiave di "
           "Google Cloud Translation impostata in TRADUTTORE_TRANSLATE_KEY, oppure il motore "
           "LibreTranslate (TRADUTTORE_TRANSLATE_ENGINE=libretranslate).\n";
    QTest::newRow("a key that cannot be one")
        << QStringList{"-t", "en", "ciao"} << QByteArray()
        << QStringList{"TRADUTTORE_TRANSLATE_KEY=due parole"} << fine << 1
        << "traduttore: Errore di traduzione: la chiave impostata in TRADUTTORE_TRANSLATE_KEY non "
           "è valida: una chiave contiene solo lettere, cifre, \"_\" e \"-\".\n";
    QTest::newRow("a key the service refuses")
        << QStringList{"-t", "en", "ciao"} << QByteArray()
        << QStringList{"TRADUTTORE_TRANSLATE_KEY=chiave-sbagliata"}
        << fake_google::api_error(403, "Daily Limit Exceeded", "PERMISSION_DENIED",
                                  "dailyLimitExceeded")
        << 1 << "QUOTA"; // the advice, then the service's own words, and never the key
    QTest::newRow("an engine that does not exist")
        << QStringList{"-t", "en", "ciao"} << QByteArray()
        << QStringList{"TRADUTTORE_TRANSLATE_ENGINE=babelfish"} << fine << 1
        << "traduttore: Errore di traduzione: il valore di TRADUTTORE_TRANSLATE_ENGINE non è un "
           "motore di traduzione: i valori possibili sono google e libretranslate.\n";
    // The row's address replaces the fake's. It counts on the local port 9 being closed, so that
    // the connection is refused at once.
    QTest::newRow("nothing listening")
        << QStringList{"-t", "en", "ciao"} << QByteArray()
        << QStringList{"TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:9/translate_a/single"} << fine
        << 1 << "traduttore: Errore di traduzione: connessione rifiutata dal server.\n";
}

void TestTerminalTranslation::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, settings);
    QFETCH(HttpResponse, answer);
    QFETCH(int, exit_code);
    QFETCH(QString, errors);

    FakeHttpServer server([&](const HttpRequest &) { return answer; });
    QProcessEnvironment env = keyless(server);
    // Splits at the first "=" only: section(u'=', 1) runs to the end of the string, so a value may
    // contain further "=" signs. "TRADUTTORE_TRANSLATE_KEY=due parole" gives the name and the
    // value "due parole".
    for (const QString &setting : settings)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QTemporaryDir dir; // where the missing file would be
    // indexOf gives -1 for rows without the placeholder. For the others the path lies in a folder
    // just created and still empty, so the file cannot exist.
    const qsizetype missing = arguments.indexOf(QStringLiteral("MISSING"));
    if (missing >= 0)
        arguments.replace(missing, dir.filePath(QStringLiteral("manca.txt")));
    const Run done = run(arguments, env, input);
    QCOMPARE(done.output, QByteArray());
    // QUOTA is a marker, not a message: that row's text is checked by its parts, the last being
    // that the key given in the settings does not appear in it.
    if (errors == u"QUOTA")
        QVERIFY2(done.errors.startsWith("traduttore: Errore di traduzione: ") &&
                     done.errors.contains("Daily Limit Exceeded") &&
                     !done.errors.contains("chiave-sbagliata"),
                 done.errors.constData());
    else
        QCOMPARE(QString::fromUtf8(done.errors), errors);
    // A crash also leaves an exit code, one without meaning, so the way the program ended is
    // checked before the number.
    QCOMPARE(done.exit_status, QProcess::NormalExit);
    QCOMPARE(done.exit_code, exit_code);
    // A wrong line asks nothing of the service.
    if (exit_code == 2)
        QCOMPARE(server.requests().size(), 0);
}

void TestTerminalTranslation::detects_the_source_with_every_engine()
{
    // Google's keyless endpoint: sl=auto, the language found in [2].
    FakeHttpServer web(bracketed);
    Run done = run({"--from", "auto", "--to", "en", "bonjour"}, keyless(web));
    // The translation alone goes to standard output, and the language found goes to standard
    // error. A script that captures the output therefore gets no extra line.
    QCOMPARE(done.output, QByteArray("[en] bonjour\n"));
    QCOMPARE(done.errors, QByteArray("Lingua rilevata: francese (fr)\n"));
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(query_value(web.requests().first(), "sl"), QStringLiteral("auto"));

    // Cloud v2: no source at all, detectedSourceLanguage in the answer.
    FakeHttpServer cloud([](const HttpRequest &) {
        return HttpResponse{200, R"({"data":{"translations":[{"translatedText":"Hello",)"
                                 R"("detectedSourceLanguage":"iw"}]}})"};
    });
    // A key and the v2 path together select this engine. keyless() is used here just to set the
    // address; the key is added on the next line.
    QProcessEnvironment env = keyless(cloud, QStringLiteral("/language/translate/v2"));
    env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_KEY"), QStringLiteral("chiave-di-prova"));
    done = run({"-s", "auto", "-t", "en", "shalom"}, env);
    QCOMPARE(done.output, QByteArray("Hello\n"));
    QCOMPARE(done.errors, QByteArray("Lingua rilevata: ebraico (iw)\n"));
    QCOMPARE(done.exit_code, 0);
    // This engine posts its parameters as a form in the body, so they are read from there and not
    // from the request's address.
    const QUrlQuery form(QString::fromUtf8(cloud.requests().first().body));
    QVERIFY(!form.hasQueryItem(QStringLiteral("source")));
    QCOMPARE(form.queryItemValue(QStringLiteral("target")), QStringLiteral("en"));
    // The key must travel in this header.
    QCOMPARE(cloud.requests().first().headers.value("x-goog-api-key"),
             QByteArray("chiave-di-prova"));

    // LibreTranslate: source=auto, detectedLanguage in the answer.
    FakeLibreTranslate libre;
    libre.translate_answer = HttpResponse{
        200, R"({"translatedText":"Hello","detectedLanguage":{"confidence":90,"language":"zh"}})"};
    // Starts again from a clean environment, so that neither the key nor the address of the
    // previous engine is left over.
    env = clean_environment();
    env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_ENGINE"), QStringLiteral("libretranslate"));
    env.insert(QStringLiteral("TRADUTTORE_LIBRETRANSLATE_URL"), libre.url().toString());
    done = run({"-s", "auto", "-t", "en", "nihao"}, env);
    QCOMPARE(done.output, QByteArray("Hello\n"));
    // The service says just "zh". The program has to map it to an entry of its own list, zh-cn, to
    // have a name to show.
    QCOMPARE(done.errors, QByteArray("Lingua rilevata: cinese (semplificato) (zh-cn)\n"));
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(FakeLibreTranslate::field(libre.translate_requests().first(), "source"),
             QStringLiteral("auto"));
}

void TestTerminalTranslation::long_text_in_chunks()
{
    // Three chunks; standard error is no terminal here, so no progress line.
    const QString sentence = QStringLiteral("Una frase che si ripete. ");
    // The sentence is 25 characters with its blank, so 600 of them make 15000, or 14999 once
    // trimmed. At 5000 at most to a chunk, that needs at least three.
    const QString text = sentence.repeated(600).trimmed();
    FakeHttpServer server(bracketed);
    const Run done = run({"-t", "en"}, keyless(server), text.toUtf8());
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(done.errors, QByteArray());
    QCOMPARE(server.requests().size(), 3);
    // Built from what the fake received, in order of arrival. Its match with the output shows that
    // the parts are joined in that order with nothing added or lost between them, and that the one
    // line end comes after the last.
    QString expected;
    for (const HttpRequest &request : server.requests()) {
        const QString chunk = fake_google::web_text(request);
        // size() counts UTF-16 units, not bytes.
        QVERIFY(chunk.size() <= 5000);
        expected += QStringLiteral("[en] ") + chunk;
    }
    QCOMPARE(QString::fromUtf8(done.output), expected + u'\n');
    QVERIFY(expected.endsWith(QStringLiteral("si ripete.")));
}

void TestTerminalTranslation::progress_only_on_a_terminal()
{
#ifdef Q_OS_WIN
    QSKIP("a pseudo-terminal is POSIX's");
#else
    int master = -1;
    int slave = -1;
    QCOMPARE(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // With O_NONBLOCK, reading the master when nothing is waiting returns -1 at once, which is how
    // drain() stops. A blocking read would stall the event loop and with it the fake server.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Keeps the program from inheriting the test's end of the terminal.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    FakeHttpServer server(bracketed);
    QProcess program;
    program.setProcessEnvironment(keyless(server));
    // Runs in the child between fork and exec, after QProcess has set up its own pipes, so it
    // replaces the pipe on standard error alone. Standard output stays a pipe, which shows that
    // the progress line depends on standard error being a terminal.
    program.setChildProcessModifier([slave] { dup2(slave, STDERR_FILENO); });
    program.start(QStringLiteral(BUILT_PROGRAM), {"-t", "en"});
    QVERIFY(program.waitForStarted(10000));
    // With no blank or full stop to cut at, 12000 letters still have to be split: 5000, 5000 and
    // 2000, hence the three parts expected below.
    program.write(QString(12000, u'a').toUtf8());
    program.closeWriteChannel();
    QSignalSpy finished(&program, &QProcess::finished);
    QByteArray terminal;
    char buffer[4096];
    const auto drain = [&] {
        for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
            terminal.append(buffer, got);
    };
    // The comma empties the terminal on every try and then yields the test for the end. The
    // reading must go on during the run: a terminal's buffer is small, and a full one would block
    // the program's writes. Between tries the macro spins the event loop, so the fake can answer.
    QTRY_VERIFY_WITH_TIMEOUT((drain(), !finished.isEmpty()), 30000);
    drain();
    ::close(slave);
    ::close(master);
    QCOMPARE(program.exitCode(), 0);
    // Three marks of 5 bytes, the 12000 letters and one line end: 12016 bytes.
    QCOMPARE(program.readAllStandardOutput().size(), 5 + 12000 + 5 + 5 + 1); // three "[en] "
    // Each part as it is done, rewritten in place, and blanked at the end.
    const QList<QByteArray> lines = terminal.split('\r');
    QVERIFY2(lines.contains("Traduzione: 0/3 parti"), terminal.constData());
    QVERIFY2(lines.contains("Traduzione: 2/3 parti"), terminal.constData());
    QVERIFY2(lines.contains("Traduzione: 3/3 parti"), terminal.constData());
    QCOMPARE(lines.last(), QByteArray());
    QVERIFY(!terminal.contains('\n'));
#endif
}

void TestTerminalTranslation::keyless_routes()
{
    // The ids of the setting are walked on the one endpoint set.
    FakeHttpServer single([](const HttpRequest &r) {
        // The fake refuses the id "at" with 429 and answers any other by naming it, so the output
        // tells which id got through.
        return fake_google::web_answer_by_client(r, {{"at", 429}});
    });
    QProcessEnvironment env = keyless(single);
    env.insert(QStringLiteral("TRADUTTORE_TRANSLATE_CLIENT"), QStringLiteral("at,gtx"));
    Run done = run({"-t", "en", "ciao"}, env);
    QCOMPARE(done.output, QByteArray("tradotto da gtx\n"));
    QCOMPARE(done.exit_code, 0);
    // One request refused for "at", one answered for "gtx": an id that fails is not tried again
    // before moving on.
    QCOMPARE(single.requests().size(), 2);

    // translate_a/t: GETs with client=dict-chrome-ex, a text too long for one
    // URL cut at its sentences, never inside a word.
    FakeHttpServer t([](const HttpRequest &r) {
        // The piece is trimmed before it is wrapped, so the blank between two pieces is lost in
        // the answer. The program has to put it back itself, which the check for ".> <Una" at the
        // end confirms.
        return fake_google::web_t_translation({u'<' + fake_google::web_text(r).trimmed() + u'>'});
    });
    const QString sentence = QString::fromUtf8("Una frase con la è accentata. ");
    // 30 characters a hundred times, less the last blank, is 2999: over the 1900 allowed to an
    // address even before escaping, so more than one request is certain.
    const QString text = sentence.repeated(100).trimmed();
    done = run({"-t", "en"}, keyless(t, QStringLiteral("/translate_a/t")), text.toUtf8());
    QCOMPARE(done.exit_code, 0);
    QVERIFY(t.requests().size() > 1);
    QString expected;
    for (const HttpRequest &request : t.requests()) {
        QCOMPARE(request.method, QByteArray("GET"));
        // Measured on the address as sent, after escaping, where a single è takes six characters
        // (%C3%A8). A limit counted in characters of the text would overshoot.
        QVERIFY(request.target.size() <= 1900);
        QCOMPARE(query_value(request, "client"), QStringLiteral("dict-chrome-ex"));
        const QString piece = fake_google::web_text(request);
        QVERIFY2(piece.trimmed().endsWith(u'.'), qPrintable(piece));
        expected += piece;
    }
    // The pieces put end to end give back the whole text, blanks included, so cutting neither
    // drops nor repeats anything.
    QCOMPARE(expected, text);
    QVERIFY2(done.output.startsWith("<Una frase con la \xC3\xA8 accentata."),
             done.output.constData());
    QVERIFY(done.output.endsWith("accentata.>\n"));
    QVERIFY(done.output.contains(".> <Una"));
}

void TestTerminalTranslation::settings_from_the_configuration_file_data()
{
    QTest::addColumn<bool>("picture");
    QTest::newRow("words") << false;
    // Read by the part of the program that decodes pictures, which reads
    // the file for itself.
    QTest::newRow("picture") << true;
}

void TestTerminalTranslation::settings_from_the_configuration_file()
{
    QFETCH(bool, picture);
    FakeHttpServer server(bracketed);
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath(QStringLiteral("traduttore")));
    QFile file(config.filePath(QStringLiteral("traduttore/traduttore.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Every layer's names are known, the speech layer's too.
    file.write("TRADUTTORE_TRANSLATE_URL=" +
               server.url(QStringLiteral("/translate_a/single")).toEncoded() +
               "\nNON_ESISTE=1\nTRADUTTORE_TTS_ENGINE=qt\n");
    // Closed now, and so flushed: the program reads the file as soon as it starts.
    file.close();
    // Not keyless(): the fake's address is in the file alone, so a translation in its brackets
    // proves that the file was found and read.
    QProcessEnvironment env = clean_environment();
    // The program looks for traduttore/traduttore.conf below this folder, which is why that
    // subfolder is made above.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("APPDATA"), config.path()); // the same folder on Windows
    QStringList arguments{"-t", "en", "ciao"};
    if (picture) {
        const QString path = config.filePath(QStringLiteral("ciao.png"));
        QVERIFY(render_text_picture({italian_sample_lines()}).save(path));
        arguments = QStringList{"-t", "en", "--image", path};
    }
    const Run done = run(arguments, env);
    // Text read from a picture may differ from the drawn text by a character or so, hence just the
    // mark is checked for that row.
    QVERIFY2(done.output.startsWith(picture ? "[en] " : "[en] ciao\n"), done.output.constData());
    QCOMPARE(done.exit_code, 0);
    // The file's problems are told on standard error, as at the window's
    // start, and once.
    QCOMPARE(done.errors.count("impostazione sconosciuta"), 1);
    QVERIFY2(done.errors.contains("riga 2: impostazione sconosciuta"), done.errors.constData());
}

void TestTerminalTranslation::interrupted()
{
#ifdef Q_OS_WIN
    QSKIP("Ctrl+C reaches a Windows console program otherwise");
#else
    // The second chunk's answer never comes; Ctrl+C must end the wait.
    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{}; });
    // Set after construction because it looks at the server's own list of requests. The request
    // being handled is already in that list: the count is 1 for the first chunk, which is
    // answered, and 2 for the second, which is held.
    server.set_handler([&server](const HttpRequest &r) {
        HttpResponse response = bracketed(r);
        response.never_answer = server.requests().size() > 1;
        return response;
    });
    QProcess program;
    program.setProcessEnvironment(keyless(server));
    program.start(QStringLiteral(BUILT_PROGRAM), {"-t", "en"});
    QVERIFY(program.waitForStarted(10000));
    // 9000 letters make two chunks, 5000 and 4000.
    program.write(QString(9000, u'a').toUtf8());
    program.closeWriteChannel();
    // The signal must fall while the program waits for the held answer, so the test goes on only
    // once the second request has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 20000);
    QSignalSpy finished(&program, &QProcess::finished);
    QElapsedTimer since;
    since.start();
    ::kill(pid_t(program.processId()), SIGINT);
    QVERIFY(finished.wait(10000));
    // Within a second on an idle machine; bounds of seconds for a busy one.
    QVERIFY2(since.elapsed() < 5000, qPrintable(QString::number(since.elapsed())));
    // A program killed by the signal would be reported as CrashExit. NormalExit means it caught
    // SIGINT and left by itself, with the shells' usual code, 128 plus the signal's number 2.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 130);
    // The first chunk was answered, yet nothing of it is printed: an interrupted translation
    // leaves no partial text that a script might take for a whole one.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
#endif
}

void TestTerminalTranslation::output_that_cannot_be_written()
{
#ifndef Q_OS_LINUX
    QSKIP("/dev/full is Linux's");
#else
    FakeHttpServer server(bracketed);
    QProcess program;
    program.setProcessEnvironment(keyless(server));
    // This device opens like any file but fails each write as if the disk were full. The error may
    // show up only when buffered output is flushed, so the program has to check that too before it
    // reports success.
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(QStringLiteral(BUILT_PROGRAM), {"-t", "en", "ciao"});
    QVERIFY(program.waitForStarted(10000));
    // Standard input is left open here, unlike in run(). With its text among the arguments the
    // program must not wait for the end of that input, or this wait would run out.
    QSignalSpy finished(&program, &QProcess::finished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
             QByteArray("traduttore: La traduzione non si \xC3\xA8 potuta scrivere sullo standard "
                        "output.\n"));
#endif
}

void TestTerminalTranslation::lists_the_languages()
{
    const Run done = run({"--list-languages"}, clean_environment());
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(done.errors, QByteArray());
    const QList<QByteArray> lines = done.output.split('\n');
    // 103 languages, plus the empty piece that split() leaves after the last line end.
    QCOMPARE(lines.size(), 103 + 1);
    // Each line is the code, a tab and the name, which keeps the list easy to cut in a script. The
    // codes are in lower case here, as in zh-cn, although zh-CN is what the keyless endpoint is
    // sent.
    QCOMPARE(lines.first(), QByteArray("it\titaliano"));
    QVERIFY(lines.contains("zh-cn\tcinese (semplificato)"));
    QVERIFY(lines.contains("ku\tkurdish (kurmanji)"));
    QCOMPARE(lines.last(), QByteArray());
}

void TestTerminalTranslation::reads_a_picture()
{
    // Read on this computer in the source language, then translated.
    const QStringList lines = italian_sample_lines();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lettera.png"));
    QVERIFY(render_text_picture({lines}).save(path));
    FakeHttpServer server(bracketed);
    const Run done = run({"-t", "en", "--image", path}, keyless(server));
    QCOMPARE(done.errors, QByteArray());
    QCOMPARE(done.exit_code, 0);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(query_value(server.requests().first(), "sl"), QStringLiteral("it"));
    const QString sent = fake_google::web_text(server.requests().first());
    // The share of characters read wrongly, measured against the drawn lines. The bound of 0.02
    // allows about two in a hundred, since recognition may vary a little with the fonts installed.
    const double errors = character_error_rate(joined(lines), sent);
    QVERIFY2(errors <= 0.02, qPrintable(sent));
    // Compared with what was sent, not with the drawn lines, so a misread character counts in the
    // rate above and does not fail this check as well.
    QCOMPARE(done.output, QByteArray("[en] ") + sent.toUtf8() + '\n');
}

void TestTerminalTranslation::maps_no_window_library()
{
#ifndef Q_OS_LINUX
    QSKIP("the window is linked into the program on Windows");
#else
    // Waiting for an answer that never comes, the program has mapped every
    // library its translation needs.
    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse response;
        // Holding the answer keeps the process alive and still while its memory map is read.
        response.never_answer = true;
        return response;
    });
    QProcess program;
    program.setProcessEnvironment(keyless(server));
    program.start(QStringLiteral(BUILT_PROGRAM), {"-t", "en", "ciao"});
    QVERIFY(program.waitForStarted(10000));
    // The request's arrival shows that the network code is loaded and in use. Reading the map
    // sooner could miss libraries loaded on the way there.
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    // Must come before the kill: the entries under /proc go away with the process.
    const QByteArray mapped = maps.readAll();
    program.kill();
    program.waitForFinished(5000);
    // Guards the loop below: with an empty map, or with Qt linked statically, the libraries listed
    // there would be absent for the wrong reason. The names stop at ".so", so they match files
    // with a version after it, such as libQt6Core.so.6.
    QVERIFY(mapped.contains("/libQt6Core.so"));
    for (const char *library :
         {"/libQt6Gui.so", "/libQt6Widgets.so", "/libQt6Multimedia.so", "/libQt6TextToSpeech.so",
          "/libspeechd.so", "/traduttore-window.so"})
        QVERIFY2(!mapped.contains(library), library);
#endif
}

// Pictures are drawn: the toolkit's fonts are needed.
QTEST_MAIN(TestTerminalTranslation)
#include "tst_terminal_translation.moc"
