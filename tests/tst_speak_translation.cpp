/*
 * Drives the main window with real clicks and keys over a fake speech engine, and checks what a
 * request to read the output aloud prints, shows and passes to the engine. Fixture starts the
 * window, choose() answers the voice dialog, listen() presses the button and returns what appeared
 * as a Seen, and wait_idle() waits for the job to end. The FakeSpeechState is shared by the test
 * and the fake services, so a test can change voices or failures while the window runs and then
 * read the recorded speeches. Each modal answer has to be in place before the action that opens
 * the modal.
 */
#include "app/main_window.h"
#include "platform/process_exit.h"
#include "speech/engine_host.h"
#include "speech/voice_catalog.h"
#include "support/fake_services.h"
#include "support/fake_speech_engine.h"
#include "support/modal.h"
#include "support/window_fixture.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

VoiceInfo voice(const QString &id, const QString &name, QStringList languages)
{
    return {id, name, std::move(languages)};
}

// Tests name voices by their position here, which is also their row in the dialog: clicking row 1
// chooses "v-beta". The odd entries are deliberate cases: a colon inside a name, a voice without
// languages (listed as "Muta ()"), and twins that differ in nothing but their id.
const QList<VoiceInfo> kInstalled = {
    voice("v-alfa", "Alfa", {"it"}),    voice("v-beta", "Beta: due punti", {"en", "en-gb"}),
    voice("v-muta", "Muta", {}),        voice("twin-1", "Gemella", {"it"}),
    voice("twin-2", "Gemella", {"it"}),
};

// Standard output written to a file while it runs; nothing of the test's own
// output is taken, since checks come only after stop().
class StdoutCapture {
public:
    StdoutCapture()
    {
        // Opening is what creates the file and gives it a name; fileName() is needed just below to
        // open it a second time.
        m_file.open();
        // Pushes out what is already buffered, which would otherwise land in the file once the
        // descriptor is switched.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        // Appending: stdout's own idea of its position must not leave a gap.
        const int fd =
            ::open(QFile::encodeName(m_file.fileName()).constData(), O_WRONLY | O_APPEND);
        // Descriptor 1 now refers to the file by itself, so the extra descriptor can be closed at
        // once.
        dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    // Covers a test that returns early from a failed check. After an explicit stop() the
    // descriptor is already restored, and the second call merely reads the file again.
    ~StdoutCapture() { stop(); }
    // The program's lines only; the test library logs to standard output too.
    QString written()
    {
        // Output to a file is buffered, so without the flush a line just printed could be missing
        // from what is read back.
        std::fflush(stdout);
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        QString program;
        // Splitting removes the line ends, so each kept line gets its own back. Output ending in a
        // newline also yields an empty last piece, which the prefix test drops.
        for (const QByteArray &line : read.readAll().split('\n')) {
            if (line.startsWith("Testo da leggere: "))
                program += QString::fromUtf8(line) + '\n';
        }
        return program;
    }
    // Reads before restoring: the flush inside written() has to happen while stdout still points
    // at the file, or the last lines would go to the real output.
    QString stop()
    {
        const QString text = written();
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        return text;
    }

private:
    QTemporaryFile m_file;
    // The duplicate of the real standard output; -1 means there is nothing left to restore.
    int m_saved = -1;
};

// The ways to leave the voice dialog. The tests expect Ok to store the selection and the other
// three to discard it.
enum class Ending { Ok, Cancel, Escape, TitleBar };

// Everything one press of "Ascolta" showed.
struct Seen {
    QString stdout_text;
    QString stdout_at_box; // what had been written when the box or chooser opened
    QString box_title, box_text;
    // NoIcon together with empty texts means that no message box appeared.
    QMessageBox::Icon box_icon = QMessageBox::NoIcon;
    bool chooser = false;
    QString chooser_title, chooser_label;
    QStringList chooser_items;
    // Position of the entry offered at first, or -1 if the offered text is not among the items.
    int chooser_current = -1;
    // Starts as true, so a check for a read-only chooser cannot pass when no chooser was seen.
    bool chooser_editable = true;
};

class Fixture {
public:
    explicit Fixture(const std::shared_ptr<FakeSpeechState> &speech)
        : speech(speech)
    {
        // The widget pointers fetched below are borrowed from the window and must not be used
        // after fixture.stop().
        fixture.start(fake_speech_services(speech, no_services()));
        window = fixture.window();
        output = fixture.find<QLineEdit>("output_text");
        speak = fixture.find<QPushButton>("speak_button");
        speed = fixture.find<QSpinBox>("speed_spinbox");
        manager = fixture.find<QPushButton>("tts_manager_button");
    }

    // One opening of the voice dialog: click rows, then end it.
    void choose(const QList<int> &rows, Ending ending = Ending::Ok)
    {
        // Installed before the click at the end of this method, since the handler has to run while
        // the dialog is open.
        ModalAnswer answer([&](QWidget *modal) {
            auto *list = modal->findChild<QTreeWidget *>();
            // The voices may still be on their way from the engine.
            if (!QTest::qWaitFor([&] { return list->isEnabled(); }))
                return;
            // Each click toggles its row, on top of the selection the dialog opened with. So {1,
            // 1} leaves row 1 as it was, and {0} in a dialog showing rows 0 and 2 selected leaves
            // row 2 alone.
            for (int row : rows) {
                QTreeWidgetItem *item = list->topLevelItem(row);
                // With a long list the row may lie outside the visible area, where its rectangle
                // would give a point that no click can reach.
                list->scrollToItem(item);
                // visualItemRect() is in viewport coordinates, and the viewport is the widget that
                // takes the mouse events of an item view.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(item).center());
            }
            switch (ending) {
            case Ending::Ok:
                press_dialog_button(modal, QDialogButtonBox::Ok);
                break;
            case Ending::Cancel:
                press_dialog_button(modal, QDialogButtonBox::Cancel);
                break;
            case Ending::Escape:
                QTest::keyClick(modal, Qt::Key_Escape);
                break;
            case Ending::TitleBar:
                modal->close();
                break;
            }
        });
        QTest::mouseClick(manager, Qt::LeftButton);
    }

    // Presses "Ascolta"; a chooser gets pick (-1 cancels it), a box gets OK.
    Seen listen(int pick = 0)
    {
        Seen seen;
        // Must start before the click, because the line with the text is written while the click
        // is being handled.
        StdoutCapture capture;
        ModalAnswer answer([&](QWidget *modal) {
            // A snapshot taken while the modal is open. Comparing it with the final text shows
            // whether the line came before the box or after it.
            seen.stdout_at_box = capture.written();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                seen.box_title = box->windowTitle();
                seen.box_text = box->text();
                seen.box_icon = box->icon();
                box->button(QMessageBox::Ok)->click();
            } else if (auto *dialog = qobject_cast<QInputDialog *>(modal)) {
                seen.chooser = true;
                seen.chooser_title = dialog->windowTitle();
                seen.chooser_label = dialog->labelText();
                seen.chooser_items = dialog->comboBoxItems();
                // Found by text, which is unambiguous because every entry starts with its own
                // number, even for voices of the same name.
                seen.chooser_current = seen.chooser_items.indexOf(dialog->textValue());
                seen.chooser_editable = dialog->isComboBoxEditable();
                if (pick < 0) {
                    dialog->reject();
                } else {
                    dialog->setTextValue(seen.chooser_items.value(pick));
                    dialog->accept();
                }
            }
        });
        QTest::mouseClick(speak, Qt::LeftButton);
        // Ends the capture before the caller makes any check. The speech job may still be running
        // at this point, so callers that need its result go on to wait_idle().
        seen.stdout_text = capture.stop();
        return seen;
    }

    // The button is disabled for as long as a job runs, so its being enabled marks the end. If the
    // request started no job, this returns at once. The result is false after 30 seconds.
    bool wait_idle()
    {
        return QTest::qWaitFor([&] { return speak->isEnabled(); }, 30000);
    }

    // Declared before the window fixture and therefore destroyed after it.
    std::shared_ptr<FakeSpeechState> speech;
    WindowFixture fixture;
    MainWindow *window = nullptr;
    QLineEdit *output = nullptr;
    QPushButton *speak = nullptr;
    QSpinBox *speed = nullptr;
    QPushButton *manager = nullptr;
};

// Makes a new state for each call, so recorded speeches and injected failures do not carry over
// between data rows.
std::shared_ptr<FakeSpeechState> installed(QList<VoiceInfo> voices = kInstalled)
{
    auto speech = std::make_shared<FakeSpeechState>();
    speech->voices = std::move(voices);
    return speech;
}

} // namespace

// Lets the enums travel through the QVariant-based columns of addColumn() and QFETCH; the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(SpeechFailure)

class TestSpeakTranslation : public QObject {
    Q_OBJECT

private slots:
    void dialog_outcome_decides_the_voice_data();
    void dialog_outcome_decides_the_voice();
    void vanished_voice_dropped_by_ok_kept_by_cancel();
    void refusals_write_the_line_first_data();
    void refusals_write_the_line_first();
    void chooser_picks_by_position_data();
    void chooser_picks_by_position();
    void text_and_speed_reach_the_engine_unchanged_data();
    void text_and_speed_reach_the_engine_unchanged();
    void busy_job_ignores_requests();
    void engine_failure_shows_critical_box_data();
    void engine_failure_shows_critical_box();
    void closing_while_speaking_stops_the_job();
};

void TestSpeakTranslation::dialog_outcome_decides_the_voice_data()
{
    // The first two columns are the rows clicked in two successive openings, the first of which
    // ends with OK. An empty "chooser" means that no chooser may appear.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<Ending>("second_ending");
    QTest::addColumn<QStringList>("chooser");
    QTest::addColumn<QString>("spoken");

    const QStringList none;
    QTest::newRow("one voice is spoken without asking")
        << QList<int>{1} << QList<int>{} << Ending::Ok << none << "v-beta";
    // Clicked in the order 2, 0, 1 but listed as 0, 1, 2: the chooser follows the order of the
    // dialog's rows and not that of the clicks.
    QTest::newRow("three voices need the chooser")
        << QList<int>{2, 0, 1} << QList<int>{} << Ending::Ok
        << QStringList{"0: Alfa (it)", "1: Beta: due punti (en, en-gb)", "2: Muta ()"} << "v-alfa";
    QTest::newRow("reopened, two voices stay chosen")
        << QList<int>{2, 0} << QList<int>{} << Ending::Ok
        << QStringList{"0: Alfa (it)", "1: Muta ()"} << "v-alfa";
    // The second opening clicks row 0 again, which removes Alfa. Muta is the single voice left and
    // is spoken without a question.
    QTest::newRow("one of two deselected becomes the preferred voice")
        << QList<int>{2, 0} << QList<int>{0} << Ending::Ok << none << "v-muta";
    QTest::newRow("cancel keeps the previous choice")
        << QList<int>{1} << QList<int>{0, 2} << Ending::Cancel << none << "v-beta";
    QTest::newRow("escape keeps the previous choice")
        << QList<int>{1} << QList<int>{0, 2} << Ending::Escape << none << "v-beta";
    // The click deselects the only chosen voice. Had the close been taken as OK, no voice would be
    // left and a warning would appear instead of a speech.
    QTest::newRow("title bar keeps the previous choice")
        << QList<int>{1} << QList<int>{1} << Ending::TitleBar << none << "v-beta";
    // Row 4 has the same name and language as row 3, so a lookup by anything but the id could
    // speak "twin-1".
    QTest::newRow("the second twin is its own voice")
        << QList<int>{4} << QList<int>{} << Ending::Ok << none << "twin-2";
    QTest::newRow("twins are listed apart")
        << QList<int>{3, 4} << QList<int>{} << Ending::Ok
        << QStringList{"0: Gemella (it)", "1: Gemella (it)"} << "twin-1";
}

void TestSpeakTranslation::dialog_outcome_decides_the_voice()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(Ending, second_ending);
    QFETCH(QStringList, chooser);
    QFETCH(QString, spoken);

    Fixture f(installed());
    f.output->setText(QStringLiteral("Ciao"));
    f.choose(first);
    f.choose(second, second_ending);

    // Pick 0 matters just for the rows with a chooser, where the first entry is the expected
    // voice.
    const Seen seen = f.listen(0);
    QCOMPARE(seen.chooser, !chooser.isEmpty());
    QCOMPARE(seen.chooser_items, chooser);
    QVERIFY(seen.box_text.isEmpty());
    QVERIFY(f.wait_idle());
    QCOMPARE(f.speech->speeches().size(), 1);
    QCOMPARE(f.speech->speeches().first().voice_id, spoken);
}

void TestSpeakTranslation::vanished_voice_dropped_by_ok_kept_by_cancel()
{
    Fixture f(installed());
    f.output->setText(QStringLiteral("Ciao"));
    f.choose({0, 1});
    // Changes the engine's side alone. The window still holds its earlier list and choice, which
    // is why the next chooser offers two voices.
    f.speech->voices.removeFirst(); // "Alfa" is uninstalled
    // Speaking with it finds it gone, so the dialog lists the voices afresh.
    QCOMPARE(f.listen(0).chooser_items.size(), 2);
    {
        // The failure is reported while wait_idle() runs the event loop, after listen() has
        // returned with its own answer gone. A new answer is therefore needed before waiting.
        auto box = answer_message_box();
        QVERIFY(f.wait_idle());
        QCOMPARE(box->title, QStringLiteral("Errore sintesi vocale"));
    }

    // The dialog no longer lists Alfa, yet cancelling must leave the old choice whole. The chooser
    // is then opened just to read its entries, and -1 dismisses it without speaking.
    f.choose({}, Ending::Cancel);
    QCOMPARE(f.listen(-1).chooser_items,
             (QStringList{"0: Alfa (it)", "1: Beta: due punti (en, en-gb)"}));

    // OK without a click stores what the dialog shows as selected, which is Beta alone, so no
    // chooser follows.
    f.choose({}, Ending::Ok);
    const Seen seen = f.listen();
    QVERIFY(!seen.chooser);
    QVERIFY(f.wait_idle());
    QCOMPARE(f.speech->speeches().last().voice_id, QStringLiteral("v-beta"));
}

void TestSpeakTranslation::refusals_write_the_line_first_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<QString>("warning");

    const QString no_text = QStringLiteral("Nessun testo tradotto da leggere.");
    const QString no_voice =
        QStringLiteral("Nessuna voce TTS selezionata. Vai in Menu Aiuto > Gestione voci TTS");
    // A voice is chosen in the two text cases, so that the text is the sole reason for the
    // refusal.
    QTest::newRow("empty output") << "" << QList<int>{0} << no_text;
    QTest::newRow("blank output") << " \t " << QList<int>{0} << no_text;
    QTest::newRow("no voice chosen") << "Ciao" << QList<int>{} << no_voice;
    // Two clicks on row 1 select Beta and deselect it again, so OK stores an empty choice rather
    // than leaving one unset.
    QTest::newRow("every voice deselected") << "Ciao" << QList<int>{1, 1} << no_voice;
}

void TestSpeakTranslation::refusals_write_the_line_first()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, chosen);
    QFETCH(QString, warning);

    Fixture f(installed());
    f.choose(chosen);
    f.output->setText(text);

    const Seen seen = f.listen();
    // Built from the untrimmed text: the blank row expects its spaces and tab in the printed line,
    // although the same text is refused as empty.
    const QString line = QStringLiteral("Testo da leggere: ") + text + '\n';
    QCOMPARE(seen.stdout_text, line);
    // Equal to the final output too, so the line was complete when the box opened and nothing was
    // added afterwards.
    QCOMPARE(seen.stdout_at_box, line);
    QCOMPARE(seen.box_title, QStringLiteral("Errore"));
    QCOMPARE(seen.box_text, warning);
    QCOMPARE(seen.box_icon, QMessageBox::Warning);
    QVERIFY(!seen.chooser);
    // A refused request starts no job, so the button is enabled without any waiting.
    QVERIFY(f.speak->isEnabled());
    QVERIFY(f.speech->speeches().isEmpty());
}

void TestSpeakTranslation::chooser_picks_by_position_data()
{
    QTest::addColumn<int>("pick");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("first, as offered") << 0 << "v-0";
    QTest::newRow("second") << 1 << "v-1";
    // Entry 11 reads "11: 0: voce 1: x (it)". Taking one digit would give v-1, and taking the
    // number in the name would give v-0.
    QTest::newRow("two-digit position, colons in the name") << 11 << "v-11";
    QTest::newRow("cancelled") << -1 << "";
}

void TestSpeakTranslation::chooser_picks_by_position()
{
    QFETCH(int, pick);
    QFETCH(QString, spoken);

    QList<VoiceInfo> voices;
    QList<int> rows;
    // The names count down while the ids count up: v-0 is called "11: voce 1: x" and v-11 "0: voce
    // 1: x". A mix-up of position and name thus speaks a different voice.
    for (int i = 0; i < 12; ++i) {
        voices.append(voice(QStringLiteral("v-%1").arg(i),
                            QStringLiteral("%1: voce 1: x").arg(11 - i), {"it"}));
        rows.append(i);
    }
    Fixture f(installed(voices));
    f.choose(rows);
    f.output->setText(QStringLiteral("Ciao"));

    const Seen seen = f.listen(pick);
    QVERIFY(seen.chooser);
    QCOMPARE(seen.chooser_title, QStringLiteral("Seleziona Sintetizzatore Vocale"));
    QCOMPARE(seen.chooser_label, QStringLiteral("Scegli un sintetizzatore:"));
    QCOMPARE(seen.chooser_items.size(), 12);
    QCOMPARE(seen.chooser_items.at(11), QStringLiteral("11: 0: voce 1: x (it)"));
    QCOMPARE(seen.chooser_current, 0);
    QVERIFY(!seen.chooser_editable);
    QCOMPARE(seen.stdout_at_box, QStringLiteral("Testo da leggere: Ciao\n"));

    QVERIFY(f.wait_idle());
    // Cancelling the chooser must leave no speech at all; the return also keeps first() below from
    // being called on an empty list.
    if (spoken.isEmpty()) {
        QVERIFY(f.speech->speeches().isEmpty());
        return;
    }
    QCOMPARE(f.speech->speeches().size(), 1);
    QCOMPARE(f.speech->speeches().first().voice_id, spoken);
}

void TestSpeakTranslation::text_and_speed_reach_the_engine_unchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("speed");

    // setValue() clamps to the spin box's range, so 50 and 300 arriving intact also shows that the
    // range admits them.
    QTest::newRow("slowest") << "Ciao" << 50;
    QTest::newRow("default") << "Ciao" << 150;
    QTest::newRow("fastest") << "Ciao" << 300;
    // Blanks count for nothing when deciding whether there is text, but they must not be trimmed
    // from text that is read.
    QTest::newRow("blanks around the text are kept") << "  Ciao a tutti \t" << 150;
}

void TestSpeakTranslation::text_and_speed_reach_the_engine_unchanged()
{
    QFETCH(QString, text);
    QFETCH(int, speed);

    Fixture f(installed());
    f.choose({0});
    f.output->setText(text);
    f.speed->setValue(speed);

    const Seen seen = f.listen();
    QCOMPARE(seen.stdout_text, QStringLiteral("Testo da leggere: ") + text + '\n');
    QVERIFY(f.wait_idle());
    QCOMPARE(f.speech->speeches().size(), 1);
    // The limit checked below allows 80 * 6 = 480 characters a minute, or 125 ms each, on top of
    // 10 seconds. For "Ciao" that is 10000 + 4 * 125, so the timeout must exceed 10500 ms.
    const FakeSpeechState::Speech speech = f.speech->speeches().first();
    QCOMPARE(speech.text, text);
    QCOMPARE(speech.rate, speed);
    // The job's watchdog must outlast the slowest real speech (espeak-ng: 80 wpm).
    QVERIFY2(speech.timeout_ms > 10000 + text.size() * 60000 / (80 * 6),
             qPrintable(QString::number(speech.timeout_ms)));
}

void TestSpeakTranslation::busy_job_ignores_requests()
{
    auto speech = installed();
    // Holds each speech open until release(), which gives the test a stable moment in the middle
    // of a job.
    speech->gated = true;
    Fixture f(speech);
    f.choose({0});
    f.output->setText(QStringLiteral("Primo"));
    f.listen();
    // listen() returns before the engine has necessarily begun, so the test waits for the speech
    // itself.
    QTRY_VERIFY(speech->speaking());
    QVERIFY(!f.speak->isEnabled());

    // Alt+A reaches the handler while the button is disabled: nothing at all.
    f.output->setText(QStringLiteral("Secondo"));
    f.speed->setValue(200);
    // Shortcuts are delivered to the active window; without this the key press could do nothing
    // for the wrong reason.
    QVERIFY(f.fixture.activate());
    {
        StdoutCapture capture;
        // Does nothing but record through ran() whether a modal opened.
        ModalAnswer no_box([](QWidget *) {});
        QTest::keyClick(f.window, Qt::Key_A, Qt::AltModifier);
        // The capture is stopped inside the check itself, so a failure report goes to the real
        // output.
        QCOMPARE(capture.stop(), QString());
        QVERIFY(!no_box.ran());
        QCOMPARE(speech->speeches().size(), 1);
    }

    // The voice dialog opens during speech; its outcome is for the next request.
    f.choose({0, 1});
    speech->release();
    QVERIFY(f.wait_idle());
    // Given in advance for the second speech, which is gated as well and would otherwise keep
    // wait_idle() waiting.
    speech->release();
    // Alfa and Beta are both chosen by now, so position 1 is Beta.
    f.listen(1);
    QVERIFY(f.wait_idle());
    QCOMPARE(speech->speeches().size(), 2);
    QCOMPARE(speech->speeches().at(0).text, QStringLiteral("Primo"));
    // The first job keeps the speed it started with, although the spin box was set to 200 while it
    // was speaking.
    QCOMPARE(speech->speeches().at(0).rate, 150);
    QCOMPARE(speech->speeches().at(1).text, QStringLiteral("Secondo"));
    QCOMPARE(speech->speeches().at(1).rate, 200);
    QCOMPARE(speech->speeches().at(1).voice_id, QStringLiteral("v-beta"));
}

void TestSpeakTranslation::engine_failure_shows_critical_box_data()
{
    // An int rather than a Step, to make room for two cases outside the engine's steps: -1 for a
    // factory that returns no engine and -2 for one that hangs.
    QTest::addColumn<int>("step");
    QTest::addColumn<SpeechFailure>("kind");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("throws"); // std::bad_alloc instead of the failure
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("listed_again"); // at the next refresh of the voice list

    using Step = FakeSpeechState::Step;
    using Kind = SpeechFailure;
    QTest::newRow("voice not installed")
        << int(Step::Select) << Kind::NotInstalled << "voce non installata: Alfa" << false
        << "Errore sintesi vocale: voce non installata: Alfa" << true;
    QTest::newRow("voice refused") << int(Step::Select) << Kind::Refused << "voce sconosciuta"
                                   << false << "Errore sintesi vocale: voce sconosciuta" << false;
    QTest::newRow("service unreachable at the voice")
        << int(Step::Select) << Kind::Unreachable << "impossibile collegarsi" << false
        << "Errore sintesi vocale: impossibile collegarsi" << false;
    QTest::newRow("rate refused") << int(Step::Rate) << Kind::Refused << "velocità rifiutata"
                                  << false << "Errore sintesi vocale: velocità rifiutata" << false;
    QTest::newRow("text refused") << int(Step::Say) << Kind::Refused << "testo rifiutato" << false
                                  << "Errore sintesi vocale: testo rifiutato" << false;
    QTest::newRow("speech never ended") << int(Step::Wait) << Kind::TimedOut << "tempo scaduto"
                                        << false << "Errore sintesi vocale: tempo scaduto" << false;
    // With no description from the engine, the message is the bare prefix, including its trailing
    // space.
    QTest::newRow("failure without text")
        << int(Step::Say) << Kind::Engine << "" << false << "Errore sintesi vocale: " << false;
    QTest::newRow("out of memory while speaking")
        << int(Step::Say) << Kind::Engine << "" << true
        << "Errore sintesi vocale: memoria insufficiente per completare l'operazione." << false;
    QTest::newRow("no engine in the job") << -1 << Kind::Unavailable << "" << false
                                          << "Errore sintesi vocale: nessun motore di "
                                             "sintesi vocale disponibile"
                                          << false;
    // The "1 secondo" in the message comes from the bound that the test sets, so the two must
    // change together.
    QTest::newRow("engine never comes up") << -2 << Kind::Unreachable << "" << false
                                           << "Errore sintesi vocale: il motore di sintesi "
                                              "vocale non si è avviato entro 1 secondo"
                                           << false;
}

void TestSpeakTranslation::engine_failure_shows_critical_box()
{
    QFETCH(int, step);
    QFETCH(SpeechFailure, kind);
    QFETCH(QString, failure);
    QFETCH(bool, throws);
    QFETCH(QString, message);
    QFETCH(bool, listed_again);

    auto speech = installed();
    Fixture f(speech);
    // Done while the engine still works; the failure is injected afterwards, so that it strikes
    // the speech and not the voice dialog.
    f.choose({0});
    f.output->setText(QStringLiteral("Ciao"));
    speech->failure = failure;
    speech->failure_kind = kind;
    if (throws)
        speech->throw_at_failing_step = [] { throw std::bad_alloc(); };
    // Declared ahead of the guards below and so destroyed after them: the hung opening is released
    // and its thread has ended before the replaced services go away.
    std::optional<ScopedServices> engineless;
    // A hung opening is let go at the end, so that its thread can end.
    auto gate = std::make_shared<QSemaphore>();
    const auto release = qScopeGuard([gate] {
        gate->release();
        QTRY_COMPARE(engine_threads_left_behind(), 0);
    });
    // Keeps the hanging case short: the error comes after one second, within the five that
    // QTRY_VERIFY waits by default.
    set_engine_open_bound(std::chrono::seconds(1));
    const auto restore = qScopeGuard([] { set_engine_open_bound(kEngineOpenBound); });
    if (step >= 0) {
        speech->failing_step = FakeSpeechState::Step(step);
    } else {
        Services s = fake_speech_services(speech, no_services());
        if (step == -1) {
            s.speech_engine = []() -> std::unique_ptr<SpeechEngine> { return nullptr; };
        } else {
            s.speech_engine = [gate]() -> std::unique_ptr<SpeechEngine> {
                // The semaphore starts with no permits, so this blocks until the guard releases it
                // at the end of the test.
                gate->acquire();
                return nullptr;
            };
        }
        engineless.emplace(s);
    }

    // The button must still be disabled when the box is answered: the job does not count as over
    // until its error has been dismissed.
    auto box = answer_message_box(QMessageBox::Ok, [&] { QVERIFY(!f.speak->isEnabled()); });
    f.listen();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Errore sintesi vocale"));
    QCOMPARE(box->text, message);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY(f.wait_idle());

    // Only a voice that is gone makes the kept voice list wrong. (Without an
    // engine the services changed, which lists again anyway.)
    if (step >= 0) {
        const int listings = speech->listings();
        VoiceCatalog::instance().refresh_if_stale();
        // Listing runs in the background, so it may be under way or already finished when this is
        // evaluated; either one counts as started.
        const bool started = VoiceCatalog::listings_running() > 0 || speech->listings() > listings;
        QCOMPARE(started, listed_again);
        // Lets a started listing finish before the fixture and its services are torn down.
        QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    }
}

void TestSpeakTranslation::closing_while_speaking_stops_the_job()
{
    // Turns any warning during the test into a failure, except those beginning with "This plugin
    // does not support".
    QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support).*"));
    auto speech = installed();
    // No release() follows in this test, so the speech cannot end by itself and closing the window
    // has to stop it.
    speech->gated = true;
    Fixture f(speech);
    f.choose({0});
    f.output->setText(QStringLiteral("Una lunga lettura"));
    f.listen();
    QTRY_VERIFY(speech->speaking());

    // The counter belongs to the process, so it is compared with its value just before closing and
    // not with zero.
    const int abandoned = process_exit::abandoned_count();
    f.fixture.stop();
    QCOMPARE(process_exit::abandoned_count(), abandoned);
    QVERIFY(!speech->speaking());
}

// Creates the QApplication that widgets need. The moc include below is required because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSpeakTranslation)
#include "tst_speak_translation.moc"
