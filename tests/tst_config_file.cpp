#include "support/fake_http_server.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The whole program reads its service settings from the user's configuration
// file: a translation request carries the file's key to the file's address,
// the environment wins over the file, a file that others can read is used
// with a warning, a bad line is reported by its number and the others still
// count, and the file is never written. Each problem is shown, once the window
// is on screen, in one warning box and written on standard error.
namespace {

// The program looks for traduttore/traduttore.conf in the user's
// configuration folder, named by a different variable on each platform.
void look_for_settings_in(QProcessEnvironment &env, const QString &folder)
{
#ifdef Q_OS_WIN
    env.insert("APPDATA", QDir::toNativeSeparators(folder));
#else
    env.insert("XDG_CONFIG_HOME", folder);
#endif
}

// The program's voice listing then fails at once: these runs are about the
// settings, and a listing cut short at close ends libspeechd's own thread in
// a way ThreadSanitizer cannot follow.
void no_speech_service(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("SPEECHD_ADDRESS"),
               QStringLiteral("unix_socket:/nonexistent/traduttore/speechd.sock"));
}

} // namespace

class TestConfigFile : public QObject {
    Q_OBJECT

private slots:
    void translation_request_data();
    void translation_request();
    void settings_box_comes_before_a_file_box();
};

void TestConfigFile::translation_request_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("private_file");
    QTest::addColumn<bool>("environment"); // key and address also in the environment
    QTest::addColumn<QByteArray>("sent_key");
    QTest::addColumn<QString>("warning"); // part of the message in the box and on stderr, or none

    // @URL@: the fake server. Port 9 on loopback refuses: a request sent
    // there never reaches the test.
    const QByteArray keyed = "TRADUTTORE_TRANSLATE_KEY=file-key\n"
                             "TRADUTTORE_TRANSLATE_URL=@URL@\n";
    QTest::newRow("private file") << keyed << true << false << QByteArray("file-key") << "";
#ifdef Q_OS_WIN
    // No POSIX permissions there: the profile's access list protects the file.
    QTest::newRow("permissions not looked at")
        << keyed << false << false << QByteArray("file-key") << "";
#else
    QTest::newRow("readable by others: used, with a warning")
        << keyed << false << false << QByteArray("file-key")
        << "contiene una chiave ed è leggibile da altri utenti; rendilo privato con: chmod 600 ";
#endif
    QTest::newRow("environment wins")
        << QByteArray("TRADUTTORE_TRANSLATE_KEY=file-key\n"
                      "TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:9/refused\n")
        << true << true << QByteArray("env-key") << "";
    QTest::newRow("a bad line: named by its number, the others used")
        << QByteArray("# le mie chiavi\nsegreto\n") + keyed << true << false
        << QByteArray("file-key") << ", riga 2: la riga non è nella forma NOME=valore";
    // Refused whole: the environment's key and address serve.
    QTest::newRow("too large: ignored whole")
        << QByteArray("TRADUTTORE_TRANSLATE_KEY=file-key\n") + QByteArray(70000, ';') << true
        << true << QByteArray("env-key") << " supera 64 KiB e viene ignorato.";
}

void TestConfigFile::translation_request()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, private_file);
    QFETCH(bool, environment);
    QFETCH(QByteArray, sent_key);
    QFETCH(QString, warning);

    FakeHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.never_answer = true;
        return r;
    });
    const QByteArray url = server.url("/language/translate/v2").toEncoded();

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("traduttore"));
    const QString path = home.filePath("traduttore/traduttore.conf");
    QFile conf(path);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray(file).replace("@URL@", url);
    conf.write(content);
    conf.close();
    auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!private_file)
        permissions |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(conf.setPermissions(permissions));
    const QDateTime written = QFileInfo(path).lastModified();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    look_for_settings_in(env, home.path());
    no_speech_service(env);
    for (const char *name :
         {"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_URL", "TRADUTTORE_TRANSLATE_CLIENT"})
        env.remove(QString::fromLatin1(name));
    if (environment) {
        env.insert("TRADUTTORE_TRANSLATE_KEY", "env-key");
        env.insert("TRADUTTORE_TRANSLATE_URL", QString::fromUtf8(url));
        env.insert("TRADUTTORE_LIBRETRANSLATE_URL", "http://utente:parola-segreta@127.0.0.1:9/");
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CLOSING_PROBE), {});
    QVERIFY(process.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine() || process.state() != QProcess::Running, 20000);
    QCOMPARE(process.readLine().trimmed(), QByteArray("ready"));
    process.write("type input_text ciao mondo\nclick translate_button\n");
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
#ifdef Q_OS_LINUX
    // The running program's environment, as other processes see it, holds no
    // secret any more (to another user than root it is not readable at all).
    QFile seen_environment(QStringLiteral("/proc/%1/environ").arg(process.processId()));
    if (seen_environment.open(QIODevice::ReadOnly)) {
        const QByteArray variables = seen_environment.readAll();
        QVERIFY(variables.contains("XDG_CONFIG_HOME="));
        QVERIFY(!variables.contains("env-key") && !variables.contains("parola-segreta"));
    }
#endif
    process.write("close\n");
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(server.requests().first().headers.value("x-goog-api-key"), sent_key);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // What the probe saw: "box <title>\t<text>" for each message box.
    const QString shown = QString::fromUtf8(process.readAllStandardOutput());
    const qsizetype box = shown.indexOf(QStringLiteral("box "));
    if (warning.isEmpty()) {
        QVERIFY2(!errors.contains(path) && !errors.contains(QDir::toNativeSeparators(path)),
                 qPrintable(errors));
        QVERIFY2(box < 0, qPrintable(shown));
    } else {
        QVERIFY2(errors.contains(warning), qPrintable(errors));
        QVERIFY2(errors.contains(QDir::toNativeSeparators(path)), qPrintable(errors));
        QCOMPARE(shown.count(QStringLiteral("box ")), 1);
        QVERIFY2(shown.mid(box).startsWith(QStringLiteral("box Errore\t")), qPrintable(shown));
        QVERIFY2(shown.contains(warning) && shown.contains(QDir::toNativeSeparators(path)),
                 qPrintable(shown));
    }
    for (const QString &said : {errors, shown})
        QVERIFY2(!said.contains("file-key") && !said.contains("env-key") &&
                     !said.contains("segreto"),
                 qPrintable(said));
    // Read, never written.
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(conf.readAll(), content);
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QCOMPARE(QDir(home.filePath("traduttore")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"traduttore.conf"});
}

// Started from a file manager with a broken configuration file: the settings
// box and the file's box come one after the other, the settings first, each
// answered before the next opens.
void TestConfigFile::settings_box_comes_before_a_file_box()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("traduttore"));
    QFile conf(home.filePath("traduttore/traduttore.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("segreto\n");
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    look_for_settings_in(env, home.path());
    no_speech_service(env);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CLOSING_PROBE), {home.filePath("assente.txt")});
    QVERIFY(process.waitForStarted(5000));
    QByteArray shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown += process.readAll()).count("box ") == 2 ||
                                 process.state() != QProcess::Running,
                             20000);
    process.write("close\n");
    QVERIFY(process.waitForFinished(20000));
    shown += process.readAll();
    QCOMPARE(process.exitCode(), 0);

    QList<QByteArray> boxes;
    for (const QByteArray &line : shown.split('\n')) {
        if (line.startsWith("box "))
            boxes << line;
    }
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[0].startsWith("box Errore\t") && boxes[0].contains(", riga 1: "), shown);
    QCOMPARE(boxes[1], QByteArray("box Errore\tFile non trovato."));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_config_file.moc"
