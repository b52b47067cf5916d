/*
 * Drives the window's dictation button and its Alt+P shortcut against a recognizer whose result,
 * failures and timing the test chooses. Harness starts a window on fake services and keeps the
 * states it shares with the fakes: a test sets the outcome there before the click, and afterwards
 * reads how often a recognizer was created, opened and released. Where the moment matters, a gated
 * fake holds the job in its capture until the test releases it or the job is interrupted, which
 * leaves time to press a key, swap the languages or close the window. The last test runs the job
 * without a window.
 */
#include "app/main_window.h"
#include "platform/process_exit.h"
#include "speech/voice_input_thread.h"
#include "support/fake_recognizer.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// The window's side of dictation, against a fake recognizer.
class TestDictationWindow : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void language_without_a_model_is_refused_before_the_microphone_opens();
    void refused_without_connection_data();
    void refused_without_connection();
    void shortcut_during_dictation_is_ignored();
    void transcript_while_translation_runs();
    void language_is_taken_when_dictation_starts();
    void closing_while_waiting_for_speech_ends_at_once();
    void interrupted_job_reports_nothing();
};

namespace {

const QString kIdle = QStringLiteral("Parla (Riconoscimento Vocale)");
const QString kListening = QStringLiteral("Ascolto...");

// The two states are declared before the fixture, so they exist when it starts and outlive it when
// the harness is destroyed. The raw pointers lead into the fixture's window and last only as long
// as it does.
struct Harness {
    std::shared_ptr<FakeTranslationState> translation = std::make_shared<FakeTranslationState>();
    std::shared_ptr<FakeRecognizerState> recognizer = std::make_shared<FakeRecognizerState>();
    WindowFixture fixture;
    MainWindow *window = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *input = nullptr;
    QLineEdit *output = nullptr;

    explicit Harness(bool connected = true)
    {
        fixture.start(with_fake_recognizer(fake_services(connected, translation), recognizer));
        window = fixture.window();
        button = fixture.find<QPushButton>("voice_input_button");
        input = fixture.find<QLineEdit>("input_text");
        output = fixture.find<QLineEdit>("output_text");
    }

    // Takes the presence of a child named progress_bar as the sign of a started translation, so
    // outcomes() can also check that none was started, without waiting for an output that would
    // not come.
    bool translation_started() const
    {
        return window->findChild<QProgressBar *>("progress_bar") != nullptr;
    }

    // Qt delivers a shortcut only in the active window, so a test must call this before
    // press_alt_p().
    bool activate() { return fixture.activate(); }

    void press_alt_p() { QTest::keyClick(window, Qt::Key_P, Qt::AltModifier); }
};

} // namespace

// Rows that expect "vecchio testo" afterwards are those in which the dictation must leave the
// input alone: outcomes() writes that text before the click. The recognizer's failures share one
// box title and differ in the text: a fixed sentence for speech not understood, a prefix of its
// own for a failed request, and plain "Errore: " for the others.
void TestDictationWindow::outcomes_data()
{
    using Kind = Heard;
    QTest::addColumn<bool>("open_ok");
    QTest::addColumn<bool>("capture_ok");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("input_after");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("box_title"); // empty: no box
    QTest::addColumn<QString>("box_text");

    const QString failure = QStringLiteral("Errore riconoscimento vocale");
    QTest::newRow("transcript replaces the input and is translated")
        << true << true << Kind::Transcript << "ciao mondo"
        << "ciao mondo" << true << ""
        << "";
    QTest::newRow("empty transcript empties the input, translates nothing")
        << true << true << Kind::Transcript << ""
        << "" << false << ""
        << "";
    // Here the input does change, and the box comes from the translation. The empty box_text means
    // that outcomes() does not check its wording.
    QTest::newRow("blank transcript is handed to the translation, which refuses it")
        << true << true << Kind::Transcript << "   "
        << "   " << false << "Errore"
        << "";
    QTest::newRow("speech not understood")
        << true << true << Kind::Unintelligible << ""
        << "vecchio testo" << false << failure << "Impossibile capire l'audio";
    QTest::newRow("request to the service failed")
        << true << true << Kind::RequestFailed << "rete non disponibile."
        << "vecchio testo" << false << failure
        << "Errore nell'elaborazione dell'audio: rete non disponibile.";
    QTest::newRow("service message holding HTML: shown as written")
        << true << true << Kind::RequestFailed << "<h2>Errore</h2><a href='http://x/'>qui</a>"
        << "vecchio testo" << false << failure
        << "Errore nell'elaborazione dell'audio: <h2>Errore</h2><a href='http://x/'>qui</a>";
    // 200,000 characters against a limit of 100,000: the old text stays, and no shortened
    // transcript is put in its place.
    QTest::newRow("transcript longer than the input holds: refused whole")
        << true << true << Kind::Transcript << QString(200000, u'a') << "vecchio testo" << false
        << "Errore"
        << "Il campo di testo accetta al massimo 100.000 caratteri: il testo non è stato "
           "inserito.";
    QTest::newRow("transcription failed otherwise")
        << true << true << Kind::Other << "codifica non riuscita."
        << "vecchio testo" << false << failure << "Errore: codifica non riuscita.";
    // The job ends before any transcription, so the transcript given here must not turn up
    // anywhere; the same holds for the next row.
    QTest::newRow("no microphone")
        << false << true << Kind::Transcript << "mai"
        << "vecchio testo" << false << failure << "Errore: nessun microfono";
    QTest::newRow("capture failed")
        << true << false << Kind::Transcript << "mai"
        << "vecchio testo" << false << failure << "Errore: flusso audio interrotto";
}

void TestDictationWindow::outcomes()
{
    QFETCH(bool, open_ok);
    QFETCH(bool, capture_ok);
    QFETCH(Heard, kind);
    QFETCH(QString, text);
    QFETCH(QString, input_after);
    QFETCH(bool, translated);
    QFETCH(QString, box_title);
    QFETCH(QString, box_text);

    Harness h;
    h.recognizer->open_ok = open_ok;
    h.recognizer->capture_ok = capture_ok;
    h.recognizer->outcome = make_transcription(kind, text);
    h.input->setText(QStringLiteral("vecchio testo"));

    // Written by the callback while the box is open and checked after it has closed. They are
    // declared before the box, so they outlive the callback that refers to them.
    bool disabled_while_open = false;
    QString text_while_open;
    std::unique_ptr<BoxAnswer> box;
    if (!box_title.isEmpty()) {
        box = answer_message_box(QMessageBox::Ok, [&] {
            disabled_while_open = !h.button->isEnabled();
            text_while_open = h.button->text();
        });
    }
    h.button->click();
    // No events are processed between the click and this check, so the button has to change within
    // the click itself.
    QVERIFY(!h.button->isEnabled());
    QCOMPARE(h.button->text(), kListening);

    if (box) {
        QTRY_VERIFY(box->seen);
        QCOMPARE(box->title, box_title);
        if (!box_text.isEmpty())
            QCOMPARE(box->text, box_text);
        QVERIFY(!box->shown_as_markup);
        if (box_title == QStringLiteral("Errore riconoscimento vocale")) {
            QCOMPARE(box->icon, QMessageBox::Critical);
            // The error box holds the button in its running state until closed.
            QVERIFY(disabled_while_open);
            QCOMPARE(text_while_open, kListening);
        } else {
            // The title "Errore" belongs to boxes about the text, not about the recognition: a
            // blank text to translate or one that is too long. For these the state of the button
            // behind the box is not checked.
            QCOMPARE(box->icon, QMessageBox::Warning);
        }
    }
    QTRY_VERIFY(h.button->isEnabled());
    QCOMPARE(h.button->text(), kIdle);
    QCOMPARE(h.input->text(), input_after);
    QCOMPARE(h.translation_started(), translated);
    // The fake translation puts its input in angle brackets: "ciao mondo" comes back as "<ciao
    // mondo>".
    if (translated)
        QTRY_COMPARE(h.output->text(), '<' + input_after + '>');
    // Released once in every case in which it was opened.
    QTRY_COMPARE(h.recognizer->released.load(), h.recognizer->opened.load());
    // A failed opening does not count as opened, so without a microphone both counters stay at 0
    // and nothing is left to release.
    QCOMPARE(h.recognizer->opened.load(), open_ok ? 1 : 0);
    QCOMPARE(h.recognizer->created.load(), 1);
    // The microphone goes before the upload, not after it.
    QCOMPARE(h.recognizer->released_at_transcribe.load(), open_ok && capture_ok ? 1 : -1);
}

void TestDictationWindow::language_without_a_model_is_refused_before_the_microphone_opens()
{
    Harness h;
    h.recognizer->unsupported_languages = {QStringLiteral("it")};
    h.input->setText(QStringLiteral("vecchio testo"));
    auto box = answer_message_box();
    h.button->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Errore riconoscimento vocale"));
    QCOMPARE(box->text, QStringLiteral("Errore: il riconoscimento vocale non è disponibile per la "
                                       "lingua italiano."));
    QTRY_VERIFY(h.button->isEnabled());
    // The language is checked first: a recognizer may have been created, but its microphone was
    // not opened.
    QCOMPARE(h.recognizer->opened.load(), 0);
    QVERIFY(h.recognizer->languages().isEmpty());
    QCOMPARE(h.input->text(), QStringLiteral("vecchio testo"));
}

void TestDictationWindow::refused_without_connection_data()
{
    QTest::addColumn<bool>("by_shortcut");
    QTest::newRow("button") << false;
    QTest::newRow("Alt+P") << true;
}

void TestDictationWindow::refused_without_connection()
{
    QFETCH(bool, by_shortcut);
    Harness h(false);
    QVERIFY(h.activate());
    auto box = answer_message_box();
    if (by_shortcut)
        h.press_alt_p();
    else
        h.button->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Errore"));
    QCOMPARE(box->text,
             QStringLiteral("Riconoscimento vocale non disponibile senza connessione internet"));
    QCOMPARE(box->icon, QMessageBox::Warning);
    // The box is marked as seen while it may still be open, so the button is looked at only after
    // the box has gone.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(h.button->isEnabled());
    QCOMPARE(h.button->text(), kIdle);
    // Without a connection the window refuses before it even creates a recognizer, for the button
    // and the shortcut alike.
    QCOMPARE(h.recognizer->created.load(), 0);
}

void TestDictationWindow::shortcut_during_dictation_is_ignored()
{
    Harness h;
    h.recognizer->gated = true;
    QVERIFY(h.activate());
    h.press_alt_p();
    // From here the job is held in its capture, so the second key press surely falls into a
    // running dictation.
    QTRY_VERIFY(h.recognizer->capturing);
    QCOMPARE(h.button->text(), kListening);

    // A box would be open while the key is handled: the answer would see it.
    auto box = answer_message_box();
    h.press_alt_p();
    QCoreApplication::processEvents();
    QVERIFY(!box->seen);
    QCOMPARE(h.recognizer->created.load(), 1);
    QCOMPARE(h.button->text(), kListening);

    h.recognizer->release();
    QTRY_COMPARE(h.output->text(), QStringLiteral("<ciao>"));
    QTRY_COMPARE(h.recognizer->released.load(), 1);
    QCOMPARE(h.recognizer->created.load(), 1);
    // Had the second press started or queued another dictation, its transcript would have been
    // translated too.
    QCOMPARE(h.translation->calls().size(), 1);
}

// Holds a translation of "scritto" open while a dictation ends. The transcript replaces the input,
// but it neither starts nor queues a second translation and opens no box; the output then belongs
// to the text that was there when the translation began.
void TestDictationWindow::transcript_while_translation_runs()
{
    Harness h;
    h.translation->gated = true;
    h.recognizer->outcome = QStringLiteral("dettato");
    h.input->setText(QStringLiteral("scritto"));
    h.window->findChild<QPushButton *>("translate_button")->click();
    QTRY_COMPARE(h.translation->calls().size(), 1);

    h.button->click();
    QTRY_COMPARE(h.input->text(), QStringLiteral("dettato"));
    QCOMPARE(h.button->text(), kIdle);
    QVERIFY(!QApplication::activeModalWidget());

    h.translation->release();
    QTRY_COMPARE(h.output->text(), QStringLiteral("<scritto>"));
    QCOMPARE(h.translation->calls().size(), 1);
}

void TestDictationWindow::language_is_taken_when_dictation_starts()
{
    Harness h;
    h.recognizer->gated = true;
    h.button->click();
    QTRY_VERIFY(h.recognizer->capturing);
    // italiano -> inglese becomes inglese -> italiano while the user speaks.
    h.window->findChild<QPushButton *>("swap_lang_button")->click();

    // The job keeps the language it was started with, so the recognizer is given "it" in spite of
    // the swap. The translation reads the languages when the transcript arrives, so its call goes
    // from "en" to "it".
    h.recognizer->release();
    QTRY_COMPARE(h.output->text(), QStringLiteral("<ciao>"));
    QCOMPARE(h.recognizer->languages(), QStringList{QStringLiteral("it")});
    const auto calls = h.translation->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).from, QStringLiteral("en"));
    QCOMPARE(calls.at(0).to, QStringLiteral("it"));
}

void TestDictationWindow::closing_while_waiting_for_speech_ends_at_once()
{
    Harness h;
    h.recognizer->gated = true;
    h.button->click();
    QTRY_VERIFY(h.recognizer->capturing);

    // The job stops within the window's closing deadline: it is not abandoned.
    const int abandoned = process_exit::abandoned_count();
    // The gate is still shut, so only the closing of the window can end the capture.
    h.fixture.stop();
    QCOMPARE(process_exit::abandoned_count(), abandoned);
    // Read without a retry: the microphone must have been let go of by the time stop() returns.
    QCOMPARE(h.recognizer->released.load(), 1);
    // No language reached the recognizer, so the stopped capture was not followed by a
    // transcription.
    QVERIFY(h.recognizer->languages().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDictationWindow::interrupted_job_reports_nothing()
{
    auto recognizer = std::make_shared<FakeRecognizerState>();
    recognizer->gated = true;
    // Declared before the job, so the fake services stay in place until the job is gone.
    ScopedServices services(with_fake_recognizer(no_services(), recognizer));
    VoiceInputThread job(QStringLiteral("it"));
    QSignalSpy results(&job, &VoiceInputThread::result);
    QSignalSpy errors(&job, &VoiceInputThread::error);
    job.start();
    QTRY_VERIFY(recognizer->capturing);
    job.requestInterruption();
    QVERIFY(job.wait(2000));
    // A signal queued by the thread before it ended would arrive now and be counted by the spies.
    QCoreApplication::processEvents();
    QCOMPARE(results.size(), 0);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(recognizer->released.load(), 1);
}

QTEST_MAIN(TestDictationWindow)
#include "tst_dictation_window.moc"
