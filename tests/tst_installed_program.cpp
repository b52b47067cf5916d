#include "support/ocr_pictures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// The program as installed (and as built), started as a user would start it:
// the window opens offscreen, names itself to the desktop and closes with
// status 0; the options answer without a window. Every start that may reach
// the window runs in a network namespace of its own, so the connectivity
// probe reaches no public host.
class TestInstalledProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void window_opens_and_closes_data();
    void window_opens_and_closes();
    void help_and_version_need_no_display_data();
    void help_and_version_need_no_display();
    void unknown_options_are_refused_without_a_window_data();
    void unknown_options_are_refused_without_a_window();
    void file_argument_fills_the_input_field();
    void picture_argument_is_read_into_the_input_field();

private:
    struct Run {
        int exit_code = -1;
        QByteArray output;
        QByteArray errors;
    };
    Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env);
    QProcessEnvironment offscreen_environment(const QString &data_dirs) const;

    QStringList m_isolate; // command that runs a program without network
    QTemporaryDir m_empty_data;
};

void TestInstalledProgram::initTestCase()
{
    QVERIFY(m_empty_data.isValid());
    m_isolate = geteuid() == 0 ? QStringList{"unshare", "-n"} : QStringList{"unshare", "-rn"};
    QProcess probe;
    probe.start(m_isolate.first(), m_isolate.mid(1) << QStringLiteral("true"));
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("no network namespace can be made here (unshare -n)");
}

TestInstalledProgram::Run TestInstalledProgram::run(const QString &program,
                                                    const QStringList &arguments,
                                                    const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(m_isolate.first(), m_isolate.mid(1) << program << arguments);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    // Generous: the window's construction waits for the connectivity probe
    // and a busy two-core machine.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

QProcessEnvironment TestInstalledProgram::offscreen_environment(const QString &data_dirs) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOAD_TESTABILITY", "1");
    env.insert("LD_LIBRARY_PATH", QStringLiteral(TESTABILITY_DIR));
    env.insert("XDG_DATA_DIRS", data_dirs);
    // As on a desktop whose icon theme is the freedesktop default.
    env.insert("CLOSE_WHEN_SHOWN_ICON_THEME", "hicolor");
    return env;
}

void TestInstalledProgram::window_opens_and_closes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("data_dirs");
    QTest::addColumn<QString>("icon_theme_name");

    // Installed: the window icon comes from the icon theme (whose index the
    // system's hicolor package provides).
    QTest::newRow("installed, icon from the theme")
        << QStringLiteral(INSTALLED_PROGRAM) << QStringLiteral(INSTALLED_SHARE ":/usr/share")
        << QStringLiteral(APP_ID);
    // From the build folder: no theme has the icon, the built-in copy serves.
    QTest::newRow("build folder, built-in icon")
        << QStringLiteral(BUILT_PROGRAM) << m_empty_data.path() << QString();
}

void TestInstalledProgram::window_opens_and_closes()
{
    QFETCH(QString, program);
    QFETCH(QString, data_dirs);
    QFETCH(QString, icon_theme_name);

    const Run result = run(program, {}, offscreen_environment(data_dirs));
    QVERIFY2(result.output.startsWith("shown|"), result.output + result.errors);
    QVERIFY2(result.exit_code == 0, qPrintable(QStringLiteral("exit code %1: %2")
                                                   .arg(result.exit_code)
                                                   .arg(QString::fromUtf8(result.errors))));
    const QStringList fields = QString::fromUtf8(result.output.trimmed()).split(u'|');
    QCOMPARE(fields.size(), 7);
    QCOMPARE(fields.at(1), QStringLiteral("Traduttore di testi realizzato da Varrodine"));
    QCOMPARE(fields.at(2), QStringLiteral("traduttore"));
    QCOMPARE(fields.at(3), QStringLiteral("traduttore.github.io"));
    QCOMPARE(fields.at(4), QStringLiteral(APP_ID));
    QCOMPARE(fields.at(5), icon_theme_name);
    QCOMPARE(fields.at(6), QStringLiteral("1"));
    // The connectivity check asked the proxy helper, found beside the program.
    QVERIFY2(!result.errors.contains("traduttore-proxy"), result.errors);
}

void TestInstalledProgram::help_and_version_need_no_display_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("output_starts");

    QTest::newRow("--help") << QStringLiteral("--help")
                            << QByteArray("Uso: traduttore [opzioni] [file]\n");
    QTest::newRow("--version") << QStringLiteral("--version")
                               << QByteArray("traduttore " APP_VERSION "\n");
}

void TestInstalledProgram::help_and_version_need_no_display()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, output_starts);

    // No display of any kind: a terminal over ssh.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const Run result = run(QStringLiteral(INSTALLED_PROGRAM), {option}, env);
    QCOMPARE(result.exit_code, 0);
    QVERIFY2(result.output.startsWith(output_starts), result.output);
    QCOMPARE(result.errors, QByteArray());
}

void TestInstalledProgram::unknown_options_are_refused_without_a_window_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("unknown option")
        << QStringList{"--colore"} << QByteArray("traduttore: opzione sconosciuta \"--colore\"\n");
    QTest::newRow("after a toolkit option")
        << QStringList{"-style", "fusion", "-x"}
        << QByteArray("traduttore: opzione sconosciuta \"-x\"\n");
    QTest::newRow("an argument after --version")
        << QStringList{"--version", "testo.txt"}
        << QByteArray("traduttore: argomento inatteso \"testo.txt\"\n");
}

void TestInstalledProgram::unknown_options_are_refused_without_a_window()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Run result = run(QStringLiteral(INSTALLED_PROGRAM), arguments,
                           offscreen_environment(QStringLiteral(INSTALLED_SHARE)));
    QCOMPARE(result.exit_code, 2);
    QVERIFY2(result.errors.contains(message), result.errors);
    QVERIFY2(result.errors.contains("Usa \"traduttore --help\""), result.errors);
    QVERIFY2(!result.output.contains("shown"), result.output);
}

// As a file manager starts it through the launcher (Exec=traduttore %F).
void TestInstalledProgram::file_argument_fills_the_input_field()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lettera è.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ti scrivo perch\xC3\xA9 \xC3\xA8 tardi");
    file.close();

    QProcessEnvironment env = offscreen_environment(QStringLiteral(INSTALLED_SHARE));
    env.insert("CLOSE_WHEN_SHOWN_AWAIT_INPUT", "1");
    const Run result = run(QStringLiteral(INSTALLED_PROGRAM), {path}, env);
    QCOMPARE(result.exit_code, 0);
    const QList<QByteArray> lines = result.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(QString::fromUtf8(lines[0]), QStringLiteral("input|ti scrivo perché è tardi"));
    QVERIFY2(lines[1].startsWith("shown|"), result.output + result.errors);
}

// A picture on the line: the installed program loads Tesseract and reads it.
void TestInstalledProgram::picture_argument_is_read_into_the_input_field()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TextPicture picture;
    picture.lines = {QStringLiteral("Buongiorno, la città è già sveglia.")};
    picture.pixel_size = 22;
    const QString path = dir.filePath(QStringLiteral("foto è.png"));
    QVERIFY(render_text_picture(picture).save(path, "PNG"));

    QProcessEnvironment env = offscreen_environment(QStringLiteral(INSTALLED_SHARE));
    env.insert("CLOSE_WHEN_SHOWN_AWAIT_INPUT", "1");
    const Run result = run(QStringLiteral(INSTALLED_PROGRAM), {path}, env);
    QCOMPARE(result.exit_code, 0);
    const QList<QByteArray> lines = result.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(QString::fromUtf8(lines[0]),
             QStringLiteral("input|Buongiorno, la città è già sveglia."));
    QVERIFY2(lines[1].startsWith("shown|"), result.output + result.errors);
}

// An application object of its own, for the fonts the picture is drawn with.
QTEST_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
