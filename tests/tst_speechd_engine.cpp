#include "app/main_window.h"
#include "app/real_services.h"
#include "app/services.h"
#include "platform/process_exit.h"
#include "speech/engines/speechd/speechd_engine.h"
#include "speech/engines/speechd/speechd_ssip.h"
#include "speech/tts_manager_dialog.h"
#include "speech/tts_thread.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/sink_recorder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <libspeechd.h>

namespace {

// Module, name and variant separated by tabs, the form in which the engine lists and selects
// voices.
const QString kItalian = QStringLiteral("espeak-ng\tItalian\tnone");
const QString kSentence = QStringLiteral("Buongiorno, questa è una prova della sintesi vocale.");

Services real_speech()
{
    Services s = no_services();
    // Only the speech engine is real; everything else stays as no_services() gives it.
    s.speech_engine = real_services().speech_engine;
    return s;
}

// A job that overran its time leaves both fields untouched, so it differs from a failed one, which
// has an error.
struct Spoken {
    bool finished = false;
    QStringList errors;
};

// Runs one job to its end.
Spoken speak(const QString &text, const QString &voice_id, int speed)
{
    TTSThread job(text, voice_id, speed);
    // This signal means that the text was spoken, not that the thread ended: an interrupted job
    // never sends it. Both spies are attached before the start so that nothing is missed.
    QSignalSpy finished(&job, &TTSThread::finished);
    QSignalSpy error(&job, &TTSThread::error);
    job.start();
    Spoken spoken;
    if (!job.wait(60000))
        return spoken;
    // wait() runs no event loop, so signals queued for this thread are delivered here, before they
    // are counted.
    QCoreApplication::processEvents();
    spoken.finished = finished.size() == 1;
    for (const QList<QVariant> &args : error)
        spoken.errors.append(args.first().toString());
    return spoken;
}

// Gone, or a zombie that only its parent can reap.
bool process_gone(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
}

} // namespace

class TestSpeechdEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_every_voice_italian_first();
    void lists_what_libspeechd_lists();
    void speaks_aloud_faster_at_higher_speed();
    void unknown_voice_fails_data();
    void unknown_voice_fails();
    void unreachable_service_lists_nothing_and_fails_in_the_job();
    void interrupted_job_stops_speaking();
    void closing_the_window_while_speaking();
    void survives_the_service_going_away();
};

void TestSpeechdEngine::initTestCase()
{
    // A skip in initTestCase() skips every test of the class.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs the headless audio server of scripts/audio-env.sh");
}

void TestSpeechdEngine::lists_every_voice_italian_first()
{
    SpeechdEngine engine;
    const SpeechResult<QList<VoiceInfo>> listed = engine.voices();
    QVERIFY2(listed, qPrintable(listed.message()));
    const QList<VoiceInfo> &voices = *listed;
    QVERIFY(voices.size() > 100);
    QCOMPARE(voices.first().id, kItalian);
    QCOMPARE(voice_label(voices.first()), QStringLiteral("Italian (it)"));

    QSet<QString> ids;
    for (const VoiceInfo &voice : voices)
        ids.insert(voice.id);
    QCOMPARE(ids.size(), voices.size());
    // Each listed voice can be selected by its id in a fresh instance.
    SpeechdEngine other;
    const SpeechResult<void> selected = other.select_voice(voices.last().id);
    QVERIFY2(selected, qPrintable(selected.message()));
}

void TestSpeechdEngine::lists_what_libspeechd_lists()
{
    // libspeechd's own parsing of the same service, module by module.
    char *error = nullptr;
    SPDConnection *spd = spd_open2("tst", "voices", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    std::free(error);
    QVERIFY(spd);
    QList<SpeechdModuleVoices> expected;
    char **modules = spd_list_modules(spd);
    QVERIFY(modules);
    for (char **module = modules; *module; ++module) {
        if (spd_set_output_module(spd, *module) != 0)
            continue;
        SpeechdModuleVoices listing{QString::fromUtf8(*module), {}};
        SPDVoice **voices = spd_list_synthesis_voices(spd);
        for (SPDVoice **v = voices; v && *v; ++v) {
            if ((*v)->name && *(*v)->name)
                listing.voices.append(
                    make_speechd_voice(listing.module, QString::fromUtf8((*v)->name),
                                       QString::fromUtf8((*v)->language ? (*v)->language : ""),
                                       QString::fromUtf8((*v)->variant ? (*v)->variant : "")));
        }
        free_spd_voices(voices);
        expected.append(listing);
    }
    free_spd_modules(modules);
    spd_close(spd);

    const SpeechResult<QList<SpeechdModuleVoices>> listed = list_speechd_voices();
    QVERIFY2(listed, qPrintable(listed.message()));
    QCOMPARE(listed->size(), expected.size());
    for (qsizetype m = 0; m < expected.size(); ++m) {
        QCOMPARE(listed->at(m).module, expected[m].module);
        QCOMPARE(listed->at(m).voices.size(), expected[m].voices.size());
        for (qsizetype i = 0; i < expected[m].voices.size(); ++i) {
            const VoiceInfo &got = listed->at(m).voices[i];
            const VoiceInfo &want = expected[m].voices[i];
            QCOMPARE(got.id, want.id);
            QCOMPARE(got.name, want.name);
            QCOMPARE(got.languages, want.languages);
        }
    }
    QVERIFY(expected.first().voices.size() > 100);
}

void TestSpeechdEngine::speaks_aloud_faster_at_higher_speed()
{
    ScopedServices services(real_speech());
    SinkRecorder recorder;
    QVERIFY(recorder.start());

    QList<qint64> loud;
    for (int speed : {100, 250}) {
        // Without this the second measurement would include the sound of the first.
        recorder.clear();
        const Spoken spoken = speak(kSentence, kItalian, speed);
        QVERIFY2(spoken.finished, qPrintable(spoken.errors.join('\n')));
        // The end is reported when playback is over; let the last blocks arrive,
        // however late a busy machine delivers them.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.loud_span_ms() > 0 && recorder.quiet_tail_ms() >= 1500,
                                 10000);
        QVERIFY2(recorder.loud_rms() > 1000, qPrintable(QString::number(recorder.loud_rms())));
        loud.append(recorder.loud_ms());
    }
    // If 100 takes 4000 ms, 250 must stay under 3000 ms. An engine that ignored the speed would
    // take about as long both times and fail.
    QVERIFY2(loud[1] < loud[0] * 3 / 4,
             qPrintable(QStringLiteral("%1 ms at 100, %2 ms at 250").arg(loud[0]).arg(loud[1])));
}

void TestSpeechdEngine::unknown_voice_fails_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("voice not installed") << "espeak-ng\tKlingon+Worf\tnone";
    QTest::newRow("module not installed") << "no-such-module\tItalian\tnone";
    QTest::newRow("not an id of this engine") << "Italian";
    QTest::newRow("empty") << "";
}

void TestSpeechdEngine::unknown_voice_fails()
{
    QFETCH(QString, id);
    ScopedServices services(real_speech());
    const Spoken spoken = speak(kSentence, id, 150);
    QVERIFY(!spoken.finished);
    QCOMPARE(spoken.errors.size(), 1);
    // The prefix has 23 characters, so more than 24 means that a reason follows it.
    QVERIFY2(spoken.errors.first().startsWith(QStringLiteral("Errore sintesi vocale: ")) &&
                 spoken.errors.first().size() > 24,
             qPrintable(spoken.errors.first()));
}

void TestSpeechdEngine::unreachable_service_lists_nothing_and_fails_in_the_job()
{
    // Put back however this test ends: the tests after it need the service.
    struct PutBack {
        QByteArray saved = qgetenv("SPEECHD_ADDRESS");
        ~PutBack()
        {
            if (saved.isNull())
                qunsetenv("SPEECHD_ADDRESS");
            else
                qputenv("SPEECHD_ADDRESS", saved);
        }
    } put_back;
    qputenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/traduttore/speechd.sock");
    ScopedServices services(real_speech());
    {
        TTSManagerDialog dialog(nullptr, {});
        auto *list = dialog.findChild<QTreeWidget *>();
        auto *notice = dialog.findChild<QLabel *>(QStringLiteral("voice_notice"));
        // Listed: no voice, and the notice says why.
        QTRY_VERIFY(!notice->isHidden());
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!list->isEnabled());
        QVERIFY2(notice->text().startsWith(
                     QStringLiteral("Nessuna voce: impossibile collegarsi a speech-dispatcher")),
                 qPrintable(notice->text()));
    }
    const Spoken spoken = speak(kSentence, kItalian, 150);
    QCOMPARE(spoken.errors.size(), 1);
    QVERIFY2(spoken.errors.first().startsWith(QStringLiteral(
                 "Errore sintesi vocale: impossibile collegarsi a speech-dispatcher")),
             qPrintable(spoken.errors.first()));
}

void TestSpeechdEngine::interrupted_job_stops_speaking()
{
    ScopedServices services(real_speech());
    SinkRecorder recorder;
    QVERIFY(recorder.start());

    TTSThread job(kSentence.repeated(20), kItalian, 150);
    QSignalSpy finished(&job, &TTSThread::finished);
    QSignalSpy error(&job, &TTSThread::error);
    job.start();
    // Waits for audible speech, so that the interruption lands in the middle of it and not before
    // it starts.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.loud_span_ms() > 200, 10000);

    job.requestInterruption();
    QVERIFY(job.wait(3000));
    // The speech, some forty seconds long, must go quiet and stay quiet.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.quiet_tail_ms() >= 1500, 10000);
    QCoreApplication::processEvents();
    // Stopping on request is neither success nor failure: the job reports nothing.
    QCOMPARE(finished.size(), 0);
    QCOMPARE(error.size(), 0);
}

void TestSpeechdEngine::closing_the_window_while_speaking()
{
    // Any warning fails the test, except those beginning with the excluded words.
    QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support).*"));
    ScopedServices services(real_speech());
    SinkRecorder recorder;
    QVERIFY(recorder.start());

    auto window = std::make_unique<MainWindow>();
    window->show();
    // Prepared before the click, because the click opens a modal dialog and does not return until
    // that is answered.
    ModalAnswer choose([](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>();
        if (!QTest::qWaitFor([&] { return list->isEnabled(); }, 10000))
            return;
        const QList<QTreeWidgetItem *> italian =
            list->findItems(QStringLiteral("Italian (it)"), Qt::MatchExactly);
        if (!italian.isEmpty())
            italian.first()->setSelected(true);
        press_dialog_button(dialog, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(window->findChild<QPushButton *>("tts_manager_button"), Qt::LeftButton);
    QVERIFY(choose.ran());
    window->findChild<QLineEdit *>("output_text")->setText(kSentence.repeated(20));
    auto *speak_button = window->findChild<QPushButton *>("speak_button");
    QTest::mouseClick(speak_button, Qt::LeftButton);
    QVERIFY(!speak_button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.loud_span_ms() > 200, 10000);

    // The count may already be above zero, so it is compared with its value from before the window
    // is destroyed.
    const int abandoned = process_exit::abandoned_count();
    window.reset();
    QCOMPARE(process_exit::abandoned_count(), abandoned);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.quiet_tail_ms() >= 1500, 10000);
}

void TestSpeechdEngine::survives_the_service_going_away()
{
    const QString pid_file = qEnvironmentVariable("XDG_RUNTIME_DIR") +
                             QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid");
    auto engine = std::make_unique<SpeechdEngine>();
    const SpeechResult<void> rate = engine->set_rate(150);
    QVERIFY2(rate, qPrintable(rate.message()));
    QFile file(pid_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 pid = file.readAll().trimmed().toLongLong();
    file.close();
    QVERIFY(pid > 1);
    QVERIFY(QProcess::execute(QStringLiteral("kill"), {QString::number(pid)}) == 0);
    QTRY_VERIFY(process_gone(pid));

    // Commands on the dead connection fail; closing it must not end the process.
    QVERIFY(!engine->set_rate(200) || !engine->say(QStringLiteral("Ciao")));
    engine.reset();

    // The next instance spawns the service again.
    SpeechdEngine again;
    const SpeechResult<void> rate_again = again.set_rate(150);
    QVERIFY2(rate_again, qPrintable(rate_again.message()));

    // So does a listing, over its own socket, when nothing answers there.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 second = file.readAll().trimmed().toLongLong();
    file.close();
    QVERIFY(second > 1 && second != pid);
    QVERIFY(QProcess::execute(QStringLiteral("kill"), {QString::number(second)}) == 0);
    QTRY_VERIFY(process_gone(second));
    const SpeechResult<QList<VoiceInfo>> listed = SpeechdEngine().voices();
    QVERIFY2(listed, qPrintable(listed.message()));
    QVERIFY(listed->size() > 100);
}

QTEST_MAIN(TestSpeechdEngine)
#include "tst_speechd_engine.moc"
