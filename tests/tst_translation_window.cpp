/*
 * Drives a real MainWindow through its widgets against a scripted translation service and checks
 * what the user sees and what the service is sent. init builds a new service state and window for
 * each test row. The test and the service share that state, so a test can script answers, hold
 * chunks back and read the recorded calls. A translation ends some time after the click, so tests
 * wait for the translate button to be enabled again before reading results. Dialogs are modal, so
 * their answer is set up before the click that opens them.
 */
#include "app/main_window.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"
#include "translation/language_catalog.h"

#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <new>
#include <stdexcept>

class TestTranslationWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chooser_data();
    void chooser();
    void chooser_confirmed_at_once_picks_italiano();
    void swapping();
    void blank_input_is_refused_data();
    void blank_input_is_refused();
    void translation_fills_output_and_bar();
    void codes_and_text_reach_the_job();
    void chunks_and_progress();
    void busy_rule_and_languages_during_a_job();
    void failure_keeps_output_and_bar_data();
    void failure_keeps_output_and_bar();
    void empty_translation_empties_output();
    void nothing_thrown_leaves_the_job_data();
    void nothing_thrown_leaves_the_job();

private:
    // Widgets are looked up by object name on each call, so these names must stay in step with the
    // ones the window sets.
    QPushButton *button(const char *name) { return m_window->findChild<QPushButton *>(name); }
    QLineEdit *edit(const char *name) { return m_window->findChild<QLineEdit *>(name); }
    // Null until the window has made a bar, which happens with the first accepted translation;
    // blank_input_is_refused relies on that null.
    QProgressBar *bar() { return m_window->findChild<QProgressBar *>(); }
    void choose(const char *button_name, const QString &lang);
    void translate_and_wait(const QString &text);

    WindowFixture m_fixture;
    // Shared with the service given to the window. Tests set gated and answer on it and read
    // calls() from it.
    std::shared_ptr<FakeTranslationState> m_translation;
    // Borrowed from m_fixture and set again by each init, so it must not be deleted here or used
    // after cleanup.
    MainWindow *m_window = nullptr;
};

void TestTranslationWindow::init()
{
    // A new state for each row keeps calls() and the call numbers starting from nothing, whatever
    // the row before did.
    m_translation = std::make_shared<FakeTranslationState>();
    QVERIFY(m_fixture.start(fake_services(true, m_translation)));
    m_window = m_fixture.window();
}

void TestTranslationWindow::cleanup()
{
    // Must come before stop: a test that failed with the gate still closed would leave its job
    // waiting. 1000 is far above the three chunks a test here holds back.
    m_translation->release(1000);
    m_fixture.stop();
}

// Picks a language through the real dialog. The answer is armed first because click() returns only
// once the dialog has closed, which is why ran() can be checked on the next line without waiting.
void TestTranslationWindow::choose(const char *button_name, const QString &lang)
{
    ModalAnswer answer([lang](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog)
            return;
        dialog->setTextValue(lang);
        dialog->accept();
    });
    button(button_name)->click();
    QVERIFY(answer.ran());
}

// The wait works because the click disables the button before it returns, as chunks_and_progress
// checks; the button then comes back when the job ends. Use it only for text that translates
// without a message box, since nothing here answers one.
void TestTranslationWindow::translate_and_wait(const QString &text)
{
    edit("input_text")->setText(text);
    button("translate_button")->click();
    QTRY_VERIFY(button("translate_button")->isEnabled());
}

// OK rows expect the language that chooser() sets in the dialog. Cancel rows expect the languages
// the window starts with, italiano as source and inglese as target, so a cancelled choice must
// leave no trace.
void TestTranslationWindow::chooser_data()
{
    QTest::addColumn<QString>("button_name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("accessible");

    QTest::newRow("source, OK") << "lang_from_combo"
                                << "Seleziona lingua di origine" << true
                                << "Lingua di origine: kurdish (kurmanji)"
                                << "Seleziona la lingua di origine, attualmente kurdish (kurmanji)";
    QTest::newRow("source, Cancel")
        << "lang_from_combo"
        << "Seleziona lingua di origine" << false << "Lingua di origine: italiano"
        << "Seleziona la lingua di origine, attualmente italiano";
    QTest::newRow("target, OK")
        << "lang_to_combo"
        << "Seleziona lingua di destinazione" << true
        << "Lingua di destinazione: kurdish (kurmanji)"
        << "Seleziona la lingua di destinazione, attualmente kurdish (kurmanji)";
    QTest::newRow("target, Cancel")
        << "lang_to_combo"
        << "Seleziona lingua di destinazione" << false << "Lingua di destinazione: inglese"
        << "Seleziona la lingua di destinazione, attualmente inglese";
}

// The dialog's properties are copied out while it is open and compared after it has closed. The
// same language is set in the dialog for OK and Cancel rows; only the way of closing differs.
void TestTranslationWindow::chooser()
{
    QFETCH(QString, button_name);
    QFETCH(QString, title);
    QFETCH(bool, accept);
    QFETCH(QString, caption);
    QFETCH(QString, accessible);

    QString seen_title, seen_label, seen_current;
    QStringList seen_items;
    // Starts as true so that the check for a fixed list fails unless the answer really read the
    // dialog.
    bool editable = true;
    ModalAnswer answer([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog)
            return;
        seen_title = dialog->windowTitle();
        seen_label = dialog->labelText();
        seen_items = dialog->comboBoxItems();
        seen_current = dialog->textValue();
        editable = dialog->isComboBoxEditable();
        QVERIFY(dialog->parentWidget() == m_window);
        dialog->setTextValue(QStringLiteral("kurdish (kurmanji)"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    button(qPrintable(button_name))->click();
    QVERIFY(answer.ran());
    QCOMPARE(seen_title, title);
    QCOMPARE(seen_label, QStringLiteral("Lingua:"));
    QCOMPARE(seen_items, make_language_names());
    // Holds for the target button too, although its language is inglese at this point: the dialog
    // does not open on the button's current language.
    QCOMPARE(seen_current, QStringLiteral("italiano"));
    QVERIFY(!editable);
    QCOMPARE(button(qPrintable(button_name))->text(), caption);
    QCOMPARE(button(qPrintable(button_name))->accessibleName(), accessible);
}

// Confirming without touching the list takes the entry the dialog opens on, not the language in
// use. Tedesco is chosen first so that the change to italiano can be seen.
void TestTranslationWindow::chooser_confirmed_at_once_picks_italiano()
{
    choose("lang_from_combo", QStringLiteral("tedesco"));
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: tedesco"));
    ModalAnswer answer([](QWidget *w) {
        if (auto *dialog = qobject_cast<QInputDialog *>(w))
            dialog->accept();
    });
    button("lang_from_combo")->click();
    QVERIFY(answer.ran());
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: italiano"));
}

void TestTranslationWindow::swapping()
{
    button("swap_lang_button")->click();
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: inglese"));
    QCOMPARE(button("lang_to_combo")->text(), QStringLiteral("Lingua di destinazione: italiano"));
    QCOMPARE(button("lang_to_combo")->accessibleName(),
             QStringLiteral("Seleziona la lingua di destinazione, attualmente italiano"));
    // The second swap restores italiano and inglese, so the step below needs to change only the
    // target to make both equal.
    button("swap_lang_button")->click();
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: italiano"));
    QCOMPARE(button("lang_to_combo")->text(), QStringLiteral("Lingua di destinazione: inglese"));

    // Equal languages stay equal, and a translation runs with two equal codes.
    choose("lang_to_combo", QStringLiteral("italiano"));
    button("swap_lang_button")->click();
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: italiano"));
    QCOMPARE(button("lang_to_combo")->text(), QStringLiteral("Lingua di destinazione: italiano"));
    translate_and_wait(QStringLiteral("ciao"));
    QCOMPARE(m_translation->calls().first().from, QStringLiteral("it"));
    QCOMPARE(m_translation->calls().first().to, QStringLiteral("it"));
}

void TestTranslationWindow::blank_input_is_refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    // The text also holds U+2003, the em space, so the refusal has to cover Unicode blanks and not
    // only ASCII ones.
    QTest::newRow("tab and no-break space") << QString::fromUtf8("\t\u00a0\u2003");
}

// The output is filled beforehand to show that a refusal leaves it alone. The box is checked right
// after the click, without waiting, because the refusal happens before any job starts.
void TestTranslationWindow::blank_input_is_refused()
{
    QFETCH(QString, text);
    edit("output_text")->setText(QStringLiteral("prima"));
    edit("input_text")->setText(text);
    auto box = answer_message_box();
    button("translate_button")->click();
    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Warning);
    QCOMPARE(box->title, QStringLiteral("Errore"));
    QCOMPARE(box->text, QStringLiteral("Inserisci un testo da tradurre."));
    QVERIFY(!bar());
    QVERIFY(button("translate_button")->isEnabled());
    QCOMPARE(edit("output_text")->text(), QStringLiteral("prima"));
    QVERIFY(m_translation->calls().isEmpty());
}

void TestTranslationWindow::translation_fills_output_and_bar()
{
    translate_and_wait(QStringLiteral("ciao"));
    // The service's default answer puts the text between angle brackets, so ciao comes back as
    // <ciao> and a plain copy of the input would not pass.
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<ciao>"));
    QVERIFY(bar());
    QCOMPARE(bar()->value(), 100);
    QCOMPARE(bar()->minimum(), 0);
    QCOMPARE(bar()->maximum(), 100);
    QVERIFY(bar()->accessibleName().isEmpty());
    QLayout *column = m_window->centralWidget()->layout();
    // The bar is added to the layout while the window is running: it must be the last item, and
    // the window must keep its size of 500 by 450.
    QCOMPARE(column->itemAt(column->count() - 1)->widget(), bar());
    QCOMPARE(m_window->size(), QSize(500, 450));

    translate_and_wait(QStringLiteral("di nuovo"));
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<di nuovo>"));
    // A second translation must not stack another bar under the first.
    QCOMPARE(m_window->findChildren<QProgressBar *>().size(), 1);
}

// Checks that display names become service codes and that the text is sent with its outer blanks,
// even though text made only of blanks is refused.
void TestTranslationWindow::codes_and_text_reach_the_job()
{
    choose("lang_from_combo", QStringLiteral("cinese (semplificato)"));
    choose("lang_to_combo", QStringLiteral("ebraico"));
    translate_and_wait(QStringLiteral("  spazi intorno  "));
    const auto calls = m_translation->calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].text, QStringLiteral("  spazi intorno  "));
    QCOMPARE(calls[0].from, QStringLiteral("zh-cn"));
    QCOMPARE(calls[0].to, QStringLiteral("iw"));
}

// 15000 letters make three chunks of 5000. The gate lets one through per release, so the bar can
// be read between them: 33, 66, then 100.
void TestTranslationWindow::chunks_and_progress()
{
    m_translation->gated = true;
    edit("input_text")->setText(QString(15000, 'a'));
    button("translate_button")->click();
    QVERIFY(!button("translate_button")->isEnabled());
    QCOMPARE(bar()->value(), 0);
    QList<int> seen;
    for (int chunk = 1; chunk <= 3; ++chunk) {
        m_translation->release();
        // The next chunk's call is recorded while it waits at the gate, so there are 2 calls after
        // the first release, 3 after the second, and still 3 after the last.
        QTRY_COMPARE(int(m_translation->calls().size()), std::min(chunk + 1, 3));
        // The call count can change before the bar does, so this waits for a value other than the
        // last one seen. The last chunk waits for the button instead, because the output is read
        // next.
        if (chunk < 3)
            QTRY_VERIFY(bar()->value() != (seen.isEmpty() ? 0 : seen.last()));
        else
            QTRY_VERIFY(button("translate_button")->isEnabled());
        seen.append(bar()->value());
    }
    QCOMPARE(seen, (QList<int>{33, 66, 100}));
    // Each chunk is answered on its own, with its own brackets, and the answers are joined with
    // nothing between them.
    QCOMPARE(edit("output_text")->text(), '<' + QString(5000, 'a') + "><" + QString(5000, 'a') +
                                              "><" + QString(5000, 'a') + '>');
}

void TestTranslationWindow::busy_rule_and_languages_during_a_job()
{
    m_translation->gated = true;
    edit("input_text")->setText(QStringLiteral("uno"));
    button("translate_button")->click();
    // Once the call is recorded the job has its text and languages, so the edits below can only
    // affect a later job.
    QTRY_COMPARE(int(m_translation->calls().size()), 1);

    // Alt+T and the swap while it runs: nothing new starts, buttons change at once.
    QVERIFY(m_fixture.activate());
    edit("input_text")->setText(QStringLiteral("due"));
    // A shortcut needs an active window, hence activate() above. Had the key press started a job,
    // the call count at the end would be 2.
    QTest::keyClick(edit("input_text"), Qt::Key_T, Qt::AltModifier);
    QVERIFY(!QApplication::activeModalWidget());
    button("swap_lang_button")->click();
    QCOMPARE(button("lang_from_combo")->text(), QStringLiteral("Lingua di origine: inglese"));

    m_translation->release();
    QTRY_VERIFY(button("translate_button")->isEnabled());
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<uno>"));
    const auto calls = m_translation->calls();
    QCOMPARE(calls.size(), 1);
    // The job keeps the languages it started with, although the buttons were swapped while it ran.
    QCOMPARE(calls[0].from, QStringLiteral("it"));
    QCOMPARE(calls[0].to, QStringLiteral("en"));
}

void TestTranslationWindow::failure_keeps_output_and_bar_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    QTest::newRow("with a reason") << "boom"
                                   << "Errore di traduzione: boom";
    // With no reason the prefix is still shown whole, with its colon and trailing blank.
    QTest::newRow("empty reason") << ""
                                  << "Errore di traduzione: ";
    const QString html =
        QStringLiteral("<h2 style='color:green'>Errore</h2><a href='http://127.0.0.1:9/'>qui</a>"
                       "<img src='/usr/share/pixmaps/debian-logo.png'>");
    QTest::newRow("service message holding HTML: shown as written")
        << html << QStringLiteral("Errore di traduzione: ") + html;
}

void TestTranslationWindow::failure_keeps_output_and_bar()
{
    QFETCH(QString, reason);
    QFETCH(QString, message);
    translate_and_wait(QStringLiteral("prima"));
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<prima>"));

    // Calls count from 1 over the whole test: "prima" is call 1 and the chunks of the long text
    // follow as 2 and 3. So the second chunk fails, after one of three is done, which leaves the
    // bar at 33.
    m_translation->answer = [reason](const QString &text, int call) {
        return call == 3 ? TranslationResult(Failure(TranslationFailure::Refused, reason))
                         : TranslationResult(text);
    };
    edit("input_text")->setText(QString(15000, 'b'));
    // Recorded while the box is open: the button must stay disabled until the user has closed it.
    bool disabled_while_open = false;
    auto box = answer_message_box(
        QMessageBox::Ok, [&] { disabled_while_open = !button("translate_button")->isEnabled(); });
    button("translate_button")->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->title, QStringLiteral("Errore di traduzione"));
    QCOMPARE(box->text, message);
    QVERIFY(!box->shown_as_markup);
    QVERIFY(disabled_while_open);
    QTRY_VERIFY(button("translate_button")->isEnabled());
    QCOMPARE(bar()->value(), 33);
    QCOMPARE(edit("output_text")->text(), QStringLiteral("<prima>"));
    QCOMPARE(m_translation->calls().size(), 3); // the third chunk was never sent
}

// An empty answer counts as success, not as failure: it replaces the old output, the bar reaches
// 100 and no box opens.
void TestTranslationWindow::empty_translation_empties_output()
{
    translate_and_wait(QStringLiteral("prima"));
    m_translation->answer = [](const QString &, int) { return TranslationResult(QString()); };
    translate_and_wait(QStringLiteral("seconda"));
    QVERIFY(edit("output_text")->text().isEmpty());
    QCOMPARE(bar()->value(), 100);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestTranslationWindow::nothing_thrown_leaves_the_job_data()
{
    // The number selects what the service throws in the test below.
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("message");
    QTest::newRow("out of memory")
        << 0 << "Errore di traduzione: memoria insufficiente per completare l'operazione.";
    QTest::newRow("a standard exception")
        << 1 << "Errore di traduzione: errore imprevisto (guasto).";
    QTest::newRow("anything else") << 2 << "Errore di traduzione: errore imprevisto.";
}

void TestTranslationWindow::nothing_thrown_leaves_the_job()
{
    QFETCH(int, thrown);
    QFETCH(QString, message);
    // The return type is spelled out because the body only throws; without it the lambda would
    // return void and not fit the answer's type.
    m_translation->answer = [thrown](const QString &, int) -> TranslationResult {
        if (thrown == 0)
            throw std::bad_alloc();
        if (thrown == 1)
            throw std::runtime_error("guasto");
        throw 42;
    };
    edit("input_text")->setText(QStringLiteral("un testo grande"));
    auto box = answer_message_box();
    button("translate_button")->click();
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->title, QStringLiteral("Errore di traduzione"));
    QCOMPARE(box->text, message);
    // The job must end in the usual way after an exception, with the button usable again.
    QTRY_VERIFY(button("translate_button")->isEnabled());
    QVERIFY(edit("output_text")->text().isEmpty());
}

// The class is declared in a .cpp, so the moc output has to be included after it, as the next line
// does.
QTEST_MAIN(TestTranslationWindow)
#include "tst_translation_window.moc"
