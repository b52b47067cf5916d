#include "platform/settings.h"
#include "speech/google_speech_protocol.h"
#include "speech/speech_factory.h"
#include "support/fake_http_server.h"
#include "translation/google_translate_client.h"
#include "translation/google_translate_protocol.h"
#include "translation/translation_factory.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#endif

// The configuration file as read, and the service settings that the
// translation and speech clients take from the environment and from it.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reading_data();
    void reading();
    void refused_whole_data();
    void refused_whole();
    void missing_file_gives_nothing();
    void keys_leave_the_environment();
    void keys_are_validated_data();
    void keys_are_validated();
    void only_declared_names_are_known();
    void clients_take_the_file_and_the_environment_wins();

private:
    QString write_file(const QByteArray &content, QFileDevice::Permissions permissions);

    // Holds the user file and every case file; the folder is deleted together with the test
    // object.
    QTemporaryDir m_dir;
    // Number of the last case file written, so that no two cases share a path.
    int m_files = 0;
};

// Prepares the process-wide state in a fixed order: names declared, user file written,
// configuration folder redirected, inherited variables cleared. A failed check here stops the
// tests from running.
void TestSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // As the program does before its first lookup.
    declare_translation_settings();
    declare_speech_settings();
    // The user's file for this process, read on the first lookup.
    QVERIFY(QDir(m_dir.path()).mkpath("config/traduttore"));
    QFile user(m_dir.filePath("config/traduttore/traduttore.conf"));
    QVERIFY(user.open(QIODevice::WriteOnly));
    // clients_take_the_file_and_the_environment_wins() expects exactly these values. There is no
    // speech URL among them, so that the default address can be checked too.
    user.write("TRADUTTORE_SPEECH_KEY=file-speech-key\n"
               "TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:1/from-file\n"
               "TRADUTTORE_TRANSLATE_CLIENT=alpha,beta\n");
    user.close();
    // The file holds a key, and a key file that others can read draws a warning.
    QVERIFY(user.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
#ifdef Q_OS_WIN
    qputenv("APPDATA", QDir::toNativeSeparators(m_dir.filePath("config")).toLocal8Bit());
#else
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
#endif
    // Confirms the redirection worked; otherwise the later tests would read the real configuration
    // of whoever runs them.
    QCOMPARE(config_file_path(), m_dir.filePath("config/traduttore/traduttore.conf"));
    // The environment wins over the file, so a variable inherited from the shell would replace the
    // values written above.
    for (const char *name :
         {"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_URL", "TRADUTTORE_TRANSLATE_CLIENT",
          "TRADUTTORE_SPEECH_KEY", "TRADUTTORE_SPEECH_URL"})
        qunsetenv(name);
}

namespace {

QStringList known_names()
{
    return {"TRADUTTORE_TRANSLATE_ENGINE",   "TRADUTTORE_TRANSLATE_KEY",
            "TRADUTTORE_TRANSLATE_URL",      "TRADUTTORE_TRANSLATE_CLIENT",
            "TRADUTTORE_LIBRETRANSLATE_URL", "TRADUTTORE_LIBRETRANSLATE_KEY",
            "TRADUTTORE_SPEECH_KEY",         "TRADUTTORE_SPEECH_URL",
            "TRADUTTORE_TTS_ENGINE"};
}

} // namespace

// Returns the path of a new file, or an empty string if it could not be opened or was written only
// in part; callers check for that.
QString TestSettings::write_file(const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(m_dir.filePath(QStringLiteral("case-%1.conf").arg(++m_files)));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    file.close();
    // Set after writing, because a caller may ask for a file that not even its owner can write.
    file.setPermissions(permissions);
    return file.fileName();
}

// Each row gives a file's content and what must come out of it. names and values run in parallel:
// values[i] belongs to names[i].
void TestSettings::reading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("private_file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<QStringList>("problems"); // a part of each problem, in order

    // "segreto" stands for whatever a line holds: no problem may quote it.
    const QByteArray keys = "; chiavi dei servizi\n"
                            "TRADUTTORE_TRANSLATE_KEY=chiave-segreto\n"
                            "TRADUTTORE_SPEECH_URL = http://127.0.0.1:1/v1/speech:recognize \n";
    const QStringList key_names{"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_SPEECH_URL"};
    const QByteArrayList key_values{"chiave-segreto", "http://127.0.0.1:1/v1/speech:recognize"};
    const QStringList none;
    const QString not_a_setting = QStringLiteral(": la riga non è nella forma NOME=valore");
    QTest::newRow("private file with a key") << keys << true << key_names << key_values << none;
#ifdef Q_OS_UNIX
    // The file is used in full despite the warning: both settings are still expected. The row
    // depends on group and other permission bits, hence Unix only.
    QTest::newRow("key readable by others: warned, still used")
        << keys << false << key_names << key_values << QStringList{"chmod 600"};
#endif
    // Same open permissions as the row above, but with no key in the file there is nothing to warn
    // about.
    QTest::newRow("no key: may be readable")
        << QByteArray("TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:1/t\n") << false
        << QStringList{"TRADUTTORE_TRANSLATE_URL"} << QByteArrayList{"http://127.0.0.1:1/t"}
        << none;
    // The reader keeps the blank after the comma; splitting the list is left to the translation
    // settings.
    QTest::newRow("comma list as written")
        << QByteArray("TRADUTTORE_TRANSLATE_CLIENT=alpha, beta\n") << true
        << QStringList{"TRADUTTORE_TRANSLATE_CLIENT"} << QByteArrayList{"alpha, beta"} << none;
    QTest::newRow("'#' and ';' comments, blank lines, CR LF, a byte-order mark, [General]")
        << QByteArray("\xEF\xBB\xBF[General]\r\n# le mie chiavi\r\n\r\n  ; altro\r\n"
                      "TRADUTTORE_TRANSLATE_KEY=chiave-segreto\r\n")
        << true << QStringList{"TRADUTTORE_TRANSLATE_KEY"} << QByteArrayList{"chiave-segreto"}
        << none;
    QTest::newRow("quoted value") << QByteArray("TRADUTTORE_TRANSLATE_URL = \"http://x/ y\"\n")
                                  << true << QStringList{"TRADUTTORE_TRANSLATE_URL"}
                                  << QByteArrayList{"http://x/ y"} << none;
    // The bad line is known only by its number, 2, since quoting it could reveal part of a key.
    QTest::newRow("line without '=': reported by number, the others used")
        << QByteArray("TRADUTTORE_TRANSLATE_KEY=chiave-segreto\nsegreto\n") << true
        << QStringList{"TRADUTTORE_TRANSLATE_KEY"} << QByteArrayList{"chiave-segreto"}
        << QStringList{", riga 2" + not_a_setting};
    QTest::newRow("unbalanced quote before a key line: only that line lost")
        << QByteArray("TRADUTTORE_SPEECH_URL=\"http://segreto/\n"
                      "TRADUTTORE_TRANSLATE_KEY=chiave-segreto\n")
        << true << QStringList{"TRADUTTORE_TRANSLATE_KEY"} << QByteArrayList{"chiave-segreto"}
        << QStringList{", riga 1: le virgolette del valore non sono chiuse"};
    QTest::newRow("a name that is no name")
        << QByteArray("\n\nsegreto-1 = x\nTRADUTTORE_SPEECH_URL=http://x/\n") << true
        << QStringList{"TRADUTTORE_SPEECH_URL"} << QByteArrayList{"http://x/"}
        << QStringList{", riga 3" + not_a_setting};
    QTest::newRow("unknown name: its line named, the rest used")
        << QByteArray("TRADUTTORE_SPEECH_URL=http://x/\nTRADUTORE_SEGRETO_KEY=chiave-segreto\n")
        << true << QStringList{"TRADUTTORE_SPEECH_URL"} << QByteArrayList{"http://x/"}
        << QStringList{", riga 2: impostazione sconosciuta, ignorata."};
    QTest::newRow("several bad lines, each once")
        << QByteArray("segreto\nTRADUTTORE_SPEECH_KEY=\"segreto\nTRADUTTORE_SPEECH_URL=u\n=segreto")
        << true << QStringList{"TRADUTTORE_SPEECH_URL"} << QByteArrayList{"u"}
        << QStringList{", riga 1" + not_a_setting, ", riga 2: le virgolette",
                       ", riga 4" + not_a_setting};
}

void TestSettings::reading()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, private_file);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, values);
    QFETCH(QStringList, problems);

    // The non-private variant adds read access for group and others to these two bits.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString path = write_file(
        content, private_file ? owner : owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QVERIFY(!path.isEmpty());
    const QByteArray before = content;

    const ConfigFile file = read_config_file(path, known_names());
    // Together with the lookups below, the equal count proves that no extra setting was read.
    QCOMPARE(file.values.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(file.values.value(names.at(i)), values.at(i));
    // Must come before the loop, which indexes file.problems by the expected list's positions.
    QCOMPARE(file.problems.size(), problems.size());
    for (qsizetype i = 0; i < problems.size(); ++i) {
        const QString &problem = file.problems.at(i);
        QVERIFY2(problem.contains(problems.at(i)), qPrintable(problem));
        const QString native = QDir::toNativeSeparators(path);
        // Problems name the file in native form and start in one of two ways: a plain statement,
        // or "Attenzione" for a warning.
        QVERIFY2(problem.startsWith(QStringLiteral("Il file di configurazione ") + native) ||
                     problem.startsWith(QStringLiteral("Attenzione: il file di configurazione ") +
                                        native),
                 qPrintable(problem));
        // Every secret or rejected text in the rows contains this word, so its absence shows that
        // no content leaked into the message.
        QVERIFY2(!problem.contains("segreto"), qPrintable(problem));
    }
    // Only ever read.
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
}

// Each row names a kind of file that refused_whole() creates, and the end of the one message
// expected for it.
void TestSettings::refused_whole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem"); // empty: read

    const QString not_regular = QStringLiteral(" non è un file normale e viene ignorato.");
    const QString too_large = QStringLiteral(" supera 64 KiB e viene ignorato.");
#ifdef Q_OS_UNIX
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
    // check the file type first would hang the test.
    QTest::newRow("named pipe: refused, never waited on") << "fifo" << not_regular;
#endif
    QTest::newRow("folder") << "folder" << not_regular;
    // The limit is inclusive: this row and the next differ by a single byte.
    QTest::newRow("exactly 64 KiB: read") << "at-cap"
                                          << "";
    QTest::newRow("one byte over 64 KiB") << "over-cap" << too_large;
    QTest::newRow("1 GB, sparse") << "sparse" << too_large;
    QTest::newRow("unreadable") << "unreadable"
                                << " non si può leggere e viene ignorato.";
}

void TestSettings::refused_whole()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);

    const QString path = m_dir.filePath(QStringLiteral("whole-%1.conf").arg(kind));
    const QByteArray line = "TRADUTTORE_SPEECH_URL=http://x/\n";
    QByteArray content = line;
    // Fills the file up to the limit with one long ";" comment, which adds neither a setting nor a
    // problem. The setting line takes 32 bytes, so at 64 KiB (65536 bytes) 65504 semicolons
    // follow.
    content += QByteArray(kConfigFileMaxBytes - line.size(), ';');
    if (kind == u"over-cap")
        content += ';';
    if (kind == u"fifo") {
#ifdef Q_OS_UNIX
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        // Growing the file by resize() writes no data, so on a file system with sparse files the
        // gigabyte takes almost no space. Where it fails the row is skipped, not failed.
        if (kind == u"sparse" && !file.resize(1'000'000'000))
            QSKIP("the temporary folder's file system holds no sparse file this large");
        if (kind == u"unreadable") {
            QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
            // An account such as root can read the file whatever its mode, and then there is no
            // refusal to test.
            if (QFileInfo(path).isReadable())
                QSKIP("running with the permission override");
        }
    }

    const ConfigFile file = read_config_file(path, known_names());
    // Only the "at-cap" row gets here; its setting on the first line must have been read.
    if (problem.isEmpty()) {
        QVERIFY2(file.problems.isEmpty(), qPrintable(file.problems.join('\n')));
        QCOMPARE(file.values.value("TRADUTTORE_SPEECH_URL"), QByteArray("http://x/"));
        return;
    }
    // Refusal is complete: the valid first line is not used either, and exactly one problem is
    // reported.
    QCOMPARE(file.values.size(), 0);
    QCOMPARE(file.problems, QStringList{QStringLiteral("Il file di configurazione ") +
                                        QDir::toNativeSeparators(path) + problem});
}

void TestSettings::keys_leave_the_environment()
{
    qputenv("TRADUTTORE_PROVA_KEY", "chiave-da-togliere");
    qputenv("TRADUTTORE_PROVA_URL", "http://resta/");
    // A login in a service's address is a secret like a key.
    qputenv("TRADUTTORE_ACCESSO_URL", "http://utente:parola-segreta@127.0.0.1:9/");
#ifdef Q_OS_UNIX
    const char *const key_string = std::getenv("TRADUTTORE_PROVA_KEY");
    const char *const login_string = std::getenv("TRADUTTORE_ACCESSO_URL");
#endif
    take_keys_from_environment();
    QVERIFY(qgetenv("TRADUTTORE_PROVA_KEY").isEmpty());
    QVERIFY(qgetenv("TRADUTTORE_ACCESSO_URL").isEmpty());
    QCOMPARE(setting_from("TRADUTTORE_PROVA_KEY", {}), QByteArray("chiave-da-togliere"));
    QCOMPARE(setting_from("TRADUTTORE_ACCESSO_URL", {}),
             QByteArray("http://utente:parola-segreta@127.0.0.1:9/"));
    QCOMPARE(setting_from("TRADUTTORE_PROVA_URL", {}), QByteArray("http://resta/"));
#ifdef Q_OS_UNIX
    // Wiped where they lay, not only unlisted (the C library keeps the strings).
    QCOMPARE(QByteArray(key_string, 18), QByteArray(18, '\0'));
    QCOMPARE(QByteArray(login_string, 41), QByteArray(41, '\0'));
#endif
#ifdef Q_OS_LINUX
    // Holding a key, the process leaves no core file behind.
    QCOMPARE(prctl(PR_GET_DUMPABLE), 0);
#endif

    // A child started now inherits no key.
    QProcess child;
#ifdef Q_OS_WIN
    child.start(QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("set")});
#else
    child.start(QStringLiteral("env"), {});
#endif
    QVERIFY(child.waitForFinished(20000));
    const QByteArray seen = child.readAllStandardOutput();
    QVERIFY(seen.contains("TRADUTTORE_PROVA_URL=http://resta/"));
    QVERIFY(!seen.contains("chiave-da-togliere"));
    QVERIFY(!seen.contains("parola-segreta"));
    qunsetenv("TRADUTTORE_PROVA_URL");
}

void TestSettings::keys_are_validated_data()
{
    QTest::addColumn<QByteArray>("key");
    // A null array marks refusal, and keys_are_validated() tests it with isNull().
    QTest::addColumn<QByteArray>("sent"); // null: refused before any request

    QTest::newRow("letters, digits, '_' and '-'")
        << QByteArray("AIza_0-9xyz") << QByteArray("AIza_0-9xyz");
    // Only the ends are trimmed. The next rows show that the same characters inside a key make it
    // invalid.
    QTest::newRow("blanks around it are dropped")
        << QByteArray(" \tAIza09\r\n") << QByteArray("AIza09");
    // Sent as it is in an HTTP header, the line break would end that header and begin a second
    // one.
    QTest::newRow("a header smuggled after a line break")
        << QByteArray("K\r\nX-Injected: yes") << QByteArray();
    QTest::newRow("a blank inside") << QByteArray("AIza 09") << QByteArray();
    QTest::newRow("a quote") << QByteArray("AIza\"09") << QByteArray();
    // The literal is split because a \x escape takes all hex digits that follow: "\xA809" would be
    // read as one oversized character.
    QTest::newRow("not ASCII") << QByteArray("AIza\xC3\xA8"
                                             "09")
                               << QByteArray();
}

void TestSettings::keys_are_validated()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, sent);

    FakeHttpServer server([](const HttpRequest &) { return HttpResponse{200, "{}"}; });
    qputenv("TRADUTTORE_TRANSLATE_KEY", key);
    qputenv("TRADUTTORE_TRANSLATE_URL", server.url(QStringLiteral("/t")).toEncoded());
    qputenv("TRADUTTORE_SPEECH_KEY", key);
    const TranslateSettings translate = TranslateSettings::from_environment();
    const SpeechSettings speech = SpeechSettings::from_environment();
    for (const char *name :
         {"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_URL", "TRADUTTORE_SPEECH_KEY"})
        qunsetenv(name);

    QCOMPARE(translate.protocol, TranslateProtocol::Cloud);
    const auto speech_problem = speech.problem();
    if (!sent.isNull()) {
        QCOMPARE(translate.key, sent);
        QCOMPARE(speech.key, sent);
        QVERIFY(!translate.problem());
        QVERIFY(!speech_problem);
        return;
    }
    QVERIFY(speech_problem);
    QCOMPARE(speech_problem->kind, RecognitionFailure::Key);
    QVERIFY(translate.problem());
    QCOMPARE(translate.problem()->kind, TranslationFailure::Key);
    QCOMPARE(speech_problem->message,
             QStringLiteral("la chiave impostata in TRADUTTORE_SPEECH_KEY non è valida: una chiave "
                            "contiene solo lettere, cifre, \"_\" e \"-\"."));
    GoogleTranslateClient client(translate, translation_limits(),
                                 std::make_shared<WebClientMemory>());
    const TranslationResult reply = client.translate(QStringLiteral("ciao"), "it", "en");
    QVERIFY(!reply);
    QCOMPARE(reply.message(),
             QStringLiteral("la chiave impostata in TRADUTTORE_TRANSLATE_KEY non è valida: una "
                            "chiave contiene solo lettere, cifre, \"_\" e \"-\"."));
    QCOMPARE(server.requests().size(), 0);
}

// The file is optional: even with its folder missing, the result is empty and nothing is reported.
void TestSettings::missing_file_gives_nothing()
{
    const ConfigFile file =
        read_config_file(m_dir.filePath("nowhere/traduttore.conf"), known_names());
    QVERIFY(file.values.isEmpty());
    QVERIFY(file.problems.isEmpty());
}

void TestSettings::only_declared_names_are_known()
{
    // Readable by the owner only, so no permission warning is added to the single problem expected
    // below.
    const QString path =
        write_file("TRADUTTORE_TRANSLATE_KEY=chiave-segreta\n", QFileDevice::ReadOwner);
    QVERIFY(!path.isEmpty());
    // The storage itself knows no service: the layers declare their names.
    const ConfigFile bare = read_config_file(path, {});
    QVERIFY(bare.values.isEmpty());
    QCOMPARE(bare.problems.size(), 1);
    QVERIFY2(bare.problems.first().contains("riga 1: impostazione sconosciuta"),
             qPrintable(bare.problems.first()));
    // Those of translation and speech, declared as the program declares them.
    QStringList declared_names = declared_settings();
    QStringList expected_names = known_names();
    // Sorted on both sides because the order of declaration does not matter; a missing, extra or
    // repeated name still fails the comparison.
    declared_names.sort();
    expected_names.sort();
    QCOMPARE(declared_names, expected_names);
    // The same file that was rejected above is now read without problems; only the list of names
    // differs.
    const ConfigFile declared = read_config_file(path, declared_settings());
    QCOMPARE(declared.values.value("TRADUTTORE_TRANSLATE_KEY"), QByteArray("chiave-segreta"));
    QVERIFY2(declared.problems.isEmpty(), qPrintable(declared.problems.join('\n')));
}

// Reads the settings twice, first with the variables unset and then with two of them set, to show
// that precedence is decided for each setting separately.
void TestSettings::clients_take_the_file_and_the_environment_wins()
{
    const SpeechSettings speech = SpeechSettings::from_environment();
    QCOMPARE(speech.key, QByteArray("file-speech-key"));
    // The user file sets no speech URL, so the built-in address applies.
    QCOMPARE(speech.url, QUrl(QString::fromLatin1(kSpeechRecognizeUrl)));
    const TranslateSettings translate = TranslateSettings::from_environment();
    QCOMPARE(translate.url, QUrl("http://127.0.0.1:1/from-file"));
    // The file's "alpha,beta" arrives here as two entries, in the order written.
    QCOMPARE(translate.web_clients, (QStringList{"alpha", "beta"}));

    qputenv("TRADUTTORE_SPEECH_KEY", "env-speech-key");
    qputenv("TRADUTTORE_TRANSLATE_CLIENT", "gamma");
    const SpeechSettings speech_env = SpeechSettings::from_environment();
    const TranslateSettings translate_env = TranslateSettings::from_environment();
    // The settings objects keep what they read, so the variables can go before the checks, and a
    // failure leaves none behind.
    qunsetenv("TRADUTTORE_SPEECH_KEY");
    qunsetenv("TRADUTTORE_TRANSLATE_CLIENT");
    QCOMPARE(speech_env.key, QByteArray("env-speech-key"));
    QCOMPARE(translate_env.web_clients, QStringList{"gamma"});
    // Not set in the environment, so it still comes from the file although the client list beside
    // it was overridden.
    QCOMPARE(translate_env.url, QUrl("http://127.0.0.1:1/from-file"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
