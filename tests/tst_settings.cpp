#include "platform/settings.h"
#include "speech/google_speech_protocol.h"
#include "translation/google_translate_protocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The configuration file as read, and the service settings that the
// translation and speech clients take from the environment and from it.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reading_data();
    void reading();
    void missing_file_gives_nothing();
    void clients_take_the_file_and_the_environment_wins();

private:
    QString write_file(const QByteArray &content, QFileDevice::Permissions permissions);

    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user's file for this process, read on the first lookup.
    QVERIFY(QDir(m_dir.path()).mkpath("config/traduttore"));
    QFile user(m_dir.filePath("config/traduttore/traduttore.conf"));
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("TRADUTTORE_SPEECH_KEY=file-speech-key\n"
               "TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:1/from-file\n"
               "TRADUTTORE_TRANSLATE_CLIENT=alpha,beta\n");
    user.close();
    QVERIFY(user.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toLocal8Bit());
    QCOMPARE(config_file_path(), m_dir.filePath("config/traduttore/traduttore.conf"));
    for (const char *name :
         {"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_TRANSLATE_URL", "TRADUTTORE_TRANSLATE_CLIENT",
          "TRADUTTORE_SPEECH_KEY", "TRADUTTORE_SPEECH_URL"})
        qunsetenv(name);
}

// Each file under a name of its own: QSettings caches what it read by name.
QString TestSettings::write_file(const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(m_dir.filePath(QStringLiteral("case-%1.conf").arg(++m_files)));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    file.close();
    file.setPermissions(permissions);
    return file.fileName();
}

void TestSettings::reading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("private_file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<QString>("problem"); // a part of the only problem, or none

    const QByteArray keys = "; chiavi dei servizi\n"
                            "TRADUTTORE_TRANSLATE_KEY=chiave-segreta\n"
                            "TRADUTTORE_SPEECH_URL = http://127.0.0.1:1/v1/speech:recognize \n";
    const QStringList key_names{"TRADUTTORE_TRANSLATE_KEY", "TRADUTTORE_SPEECH_URL"};
    const QByteArrayList key_values{"chiave-segreta", "http://127.0.0.1:1/v1/speech:recognize"};
    QTest::newRow("private file with a key") << keys << true << key_names << key_values << "";
    QTest::newRow("key readable by others: warned, still used")
        << keys << false << key_names << key_values << "chmod 600";
    QTest::newRow("no key: may be readable")
        << QByteArray("TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:1/t\n") << false
        << QStringList{"TRADUTTORE_TRANSLATE_URL"} << QByteArrayList{"http://127.0.0.1:1/t"} << "";
    QTest::newRow("comma list as written")
        << QByteArray("TRADUTTORE_TRANSLATE_CLIENT=alpha, beta\n") << true
        << QStringList{"TRADUTTORE_TRANSLATE_CLIENT"} << QByteArrayList{"alpha,beta"} << "";
    QTest::newRow("line without '=': ignored whole")
        << QByteArray("TRADUTTORE_TRANSLATE_KEY=chiave-segreta\nchiave\n") << true << QStringList{}
        << QByteArrayList{} << "non è un file INI valido";
    QTest::newRow("'#' comment: ignored whole")
        << QByteArray("# chiavi\nTRADUTTORE_TRANSLATE_KEY=chiave-segreta\n") << true
        << QStringList{} << QByteArrayList{} << "non è un file INI valido";
    QTest::newRow("unknown name: named, the rest used")
        << QByteArray("TRADUTORE_SPEECH_KEY=chiave-segreta\nTRADUTTORE_SPEECH_URL=http://x/\n")
        << true << QStringList{"TRADUTTORE_SPEECH_URL"} << QByteArrayList{"http://x/"}
        << "\"TRADUTORE_SPEECH_KEY\"";
}

void TestSettings::reading()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, private_file);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, values);
    QFETCH(QString, problem);

    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString path = write_file(
        content, private_file ? owner : owner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QVERIFY(!path.isEmpty());
    const QByteArray before = content;

    const ConfigFile file = read_config_file(path);
    QCOMPARE(file.values.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(file.values.value(names.at(i)), values.at(i));
    if (problem.isEmpty()) {
        QVERIFY2(file.problems.isEmpty(), qPrintable(file.problems.join('\n')));
    } else {
        QCOMPARE(file.problems.size(), 1);
        QVERIFY2(file.problems.first().contains(problem), qPrintable(file.problems.first()));
        QVERIFY2(file.problems.first().contains(path), qPrintable(file.problems.first()));
        QVERIFY(!file.problems.first().contains("chiave-segreta"));
    }
    // Only ever read.
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
}

void TestSettings::missing_file_gives_nothing()
{
    const ConfigFile file = read_config_file(m_dir.filePath("nowhere/traduttore.conf"));
    QVERIFY(file.values.isEmpty());
    QVERIFY(file.problems.isEmpty());
}

void TestSettings::clients_take_the_file_and_the_environment_wins()
{
    const SpeechSettings speech = SpeechSettings::from_environment();
    QCOMPARE(speech.key, QByteArray("file-speech-key"));
    QCOMPARE(speech.url, QUrl(QString::fromLatin1(kSpeechRecognizeUrl)));
    const TranslateSettings translate = TranslateSettings::from_environment();
    QCOMPARE(translate.url, QUrl("http://127.0.0.1:1/from-file"));
    QCOMPARE(translate.web_clients, (QStringList{"alpha", "beta"}));

    qputenv("TRADUTTORE_SPEECH_KEY", "env-speech-key");
    qputenv("TRADUTTORE_TRANSLATE_CLIENT", "gamma");
    const SpeechSettings speech_env = SpeechSettings::from_environment();
    const TranslateSettings translate_env = TranslateSettings::from_environment();
    qunsetenv("TRADUTTORE_SPEECH_KEY");
    qunsetenv("TRADUTTORE_TRANSLATE_CLIENT");
    QCOMPARE(speech_env.key, QByteArray("env-speech-key"));
    QCOMPARE(translate_env.web_clients, QStringList{"gamma"});
    QCOMPARE(translate_env.url, QUrl("http://127.0.0.1:1/from-file"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
