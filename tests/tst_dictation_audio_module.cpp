#include "speech/dictation_audio_loader.h"
#include "speech/microphone.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

// The program loads the audio half of dictation as a module at the first
// dictation, and libcurl at the first request; start-up (the program, and the
// window module it loads for a window) must not need their libraries, nor Qt
// Network, which nothing of the program uses, nor libproxy, which only its
// proxy helper runs.
class TestDictationAudioModule : public QObject {
    Q_OBJECT

private slots:
    void module_encodes_flac();
    void module_is_loaded_once_and_kept();
    void missing_module_is_reported();
    void program_without_its_window_module_data();
    void program_without_its_window_module();
    void program_does_not_link_what_it_loads_later_data();
    void program_does_not_link_what_it_loads_later();
};

namespace {

QByteArray tone_pcm(int ms)
{
    const int samples = Microphone::kSampleRate * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(8000 * std::sin(2 * M_PI * 440.0 * i / Microphone::kSampleRate));
        pcm[2 * i] = char(value & 0xff);
        pcm[2 * i + 1] = char((value >> 8) & 0xff);
    }
    return pcm;
}

} // namespace

void TestDictationAudioModule::module_encodes_flac()
{
    const RecognitionResult<const DictationAudio *> audio =
        load_dictation_audio({QStringLiteral(MODULE_DIR)});
    QVERIFY2(audio.ok(), qPrintable(audio.message()));
    const RecognitionResult<QByteArray> flac =
        (*audio)->encode_flac(tone_pcm(500), Microphone::kSampleRate);
    QVERIFY2(flac.ok(), qPrintable(flac.message()));
    QVERIFY(flac->startsWith("fLaC"));
    QVERIFY(flac->size() < tone_pcm(500).size());
    QVERIFY((*audio)->make_microphone() != nullptr);
}

void TestDictationAudioModule::module_is_loaded_once_and_kept()
{
    // The second load finds the same table: one copy of the module's state.
    const auto first = load_dictation_audio({QStringLiteral(MODULE_DIR)});
    const auto second = load_dictation_audio({QStringLiteral(MODULE_DIR)});
    QVERIFY(first.ok() && second.ok());
    QCOMPARE(*first, *second);
}

void TestDictationAudioModule::missing_module_is_reported()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const RecognitionResult<const DictationAudio *> audio = load_dictation_audio({empty.path()});
    QVERIFY(!audio.ok());
    QCOMPARE(audio.kind(), RecognitionFailure::Unavailable);
    QCOMPARE(audio.message(), QStringLiteral("impossibile caricare il modulo audio della dettatura "
                                             "(traduttore-dictation-audio.so non trovato)."));

    // A file of that name that is no module is refused with the loader's reason.
    QFile bogus(empty.filePath(QStringLiteral("traduttore-dictation-audio.so")));
    QVERIFY(bogus.open(QIODevice::WriteOnly));
    bogus.write("not a library");
    bogus.close();
    const RecognitionResult<const DictationAudio *> refused = load_dictation_audio({empty.path()});
    QVERIFY(!refused.ok());
    QVERIFY2(refused.message().startsWith(
                 QStringLiteral("impossibile caricare il modulo audio della dettatura (")),
             qPrintable(refused.message()));
    QVERIFY(!refused.message().contains(QStringLiteral("non trovato")));
}

void TestDictationAudioModule::program_without_its_window_module_data()
{
    QTest::addColumn<QByteArray>("module"); // what lies where the module belongs; null: nothing
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("missing") << QByteArray() << QByteArray("(traduttore-window.so non trovato).\n");
    QTest::newRow("not a module") << QByteArray("no") << QByteArray("traduttore-window.so");
}

void TestDictationAudioModule::program_without_its_window_module()
{
    QFETCH(QByteArray, module);
    QFETCH(QByteArray, reason);
    // A copy of the program in a folder of its own, the module not beside it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("traduttore"));
    QVERIFY(QFile::copy(QStringLiteral(PROGRAM), program));
    if (!module.isNull()) {
        QFile file(dir.filePath(QStringLiteral("traduttore-window.so")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(module);
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.start(program, {});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 1);
    const QByteArray errors = run.readAllStandardError();
    QVERIFY2(errors.startsWith("traduttore: impossibile aprire la finestra: manca una parte del "
                               "programma ("),
             errors.constData());
    QVERIFY2(errors.contains(reason), errors.constData());
    QCOMPARE(run.readAllStandardOutput(), QByteArray());
    // The command line still answers without it.
    run.start(program, {QStringLiteral("--version")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
}

void TestDictationAudioModule::program_does_not_link_what_it_loads_later_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("linked"); // one it must need, to know the listing was read
    QTest::newRow("program") << QStringLiteral(PROGRAM) << QStringLiteral("libQt6Core.so.6");
    QTest::newRow("window") << QStringLiteral(WINDOW_MODULE)
                            << QStringLiteral("libQt6Widgets.so.6");
}

void TestDictationAudioModule::program_does_not_link_what_it_loads_later()
{
    QFETCH(QString, binary);
    QFETCH(QString, linked);
    QProcess objdump;
    objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), binary});
    QVERIFY(objdump.waitForFinished(30000));
    QCOMPARE(objdump.exitCode(), 0);
    QStringList needed;
    for (const QByteArray &line : objdump.readAllStandardOutput().split('\n')) {
        const QByteArray trimmed = line.simplified();
        if (trimmed.startsWith("NEEDED "))
            needed.append(QString::fromLatin1(trimmed.mid(7)));
    }
    QVERIFY2(needed.contains(linked), qPrintable(needed.join(u' ')));
    for (const char *later :
         {"libQt6Multimedia", "libFLAC", "libwebrtc", "libcurl", "libQt6Network", "libproxy"}) {
        for (const QString &library : needed)
            QVERIFY2(!library.startsWith(QLatin1String(later)), qPrintable(library));
    }
}

QTEST_GUILESS_MAIN(TestDictationAudioModule)
#include "tst_dictation_audio_module.moc"
