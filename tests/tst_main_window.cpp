/*
 * Pins down what a user meets in the main window: its fixed size, the captions and accessible
 * texts of its controls, their order, the menus, the shortcuts and the ways to close it. A fixture
 * starts the window with fake services before each test row and stops it afterwards. Rows name a
 * widget by its object name and the tests look it up with findChild(), so a renamed object breaks
 * them. Apart from swapping and closing, commands are recognised by the dialog or error box they
 * open while both text fields are empty.
 */
#include "app/main_window.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frame();
    void controls_data();
    void controls();
    void layout_order();
    void labels_without_help();
    void menus();
    void alt_shortcuts();
    void keys_reach_their_handlers_data();
    void keys_reach_their_handlers();
    void every_way_reaches_its_command_data();
    void every_way_reaches_its_command();
    void output_is_read_only_and_return_starts_nothing();
    void speed_range();
    void closing_data();
    void closing();

private:
    WindowFixture m_fixture;
    std::shared_ptr<FakeTranslationState> m_translation;
    // Borrowed from the fixture and fetched again in init() for every row; it must not be used
    // once cleanup() has stopped the fixture.
    MainWindow *m_window = nullptr;
};

void TestMainWindow::init()
{
    m_translation = std::make_shared<FakeTranslationState>();
    QVERIFY(m_fixture.start(fake_services(true, m_translation)));
    m_window = m_fixture.window();
}

void TestMainWindow::cleanup()
{
    m_fixture.stop();
}

void TestMainWindow::frame()
{
    QCOMPARE(m_window->windowTitle(),
             QStringLiteral("Traduttore di testi realizzato da Varrodine"));
    // Equal size, minimum and maximum mean that the window can't be resized.
    QCOMPARE(m_window->size(), QSize(500, 450));
    QCOMPARE(m_window->minimumSize(), QSize(500, 450));
    QCOMPARE(m_window->maximumSize(), QSize(500, 450));

    QStatusBar *bar = m_window->statusBar();
    // Direct children only, so a label nested inside another widget of the bar would not count.
    const auto labels = bar->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->objectName(), QStringLiteral("connection_status_label"));
    QCOMPARE(labels.first()->property("role").toString(), QStringLiteral("status"));
    QVERIFY(bar->currentMessage().isEmpty());
    // Permanent widgets sit at the right end.
    QVERIFY(labels.first()->geometry().right() > bar->width() / 2);
}

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // Means the caption of a button, the content of a line edit or the value of a spin box, as
    // controls() picks by type.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("whats_this");

    // Despite its name this is a push button. Caption and accessible name both carry the language
    // the window starts with, Italian here and English for the destination, so a changed pair of
    // defaults changes four strings in these rows.
    QTest::newRow("lang_from_combo")
        << "lang_from_combo"
        << "QPushButton"
        << "Lingua di origine: italiano"
        << "Seleziona la lingua di origine, attualmente italiano"
        << "Clicca per cambiare la lingua di origine"
        << "Clicca per aprire una lista con le lingue disponibili per la traduzione di origine";
    QTest::newRow("lang_to_combo") << "lang_to_combo"
                                   << "QPushButton"
                                   << "Lingua di destinazione: inglese"
                                   << "Seleziona la lingua di destinazione, attualmente inglese"
                                   << "Clicca per cambiare la lingua di destinazione"
                                   << "Clicca per aprire una lista con le lingue disponibili per "
                                      "la traduzione di destinazione";
    QTest::newRow("swap_lang_button")
        << "swap_lang_button"
        << "QPushButton"
        << "Inverti Lingue"
        << "Inverti la lingua di origine e destinazione"
        << "Clicca per invertire le lingue di origine e destinazione"
        << "Inverte la lingua di origine con quella di destinazione e viceversa";
    QTest::newRow("input_text") << "input_text"
                                << "QLineEdit"
                                << ""
                                << "Area di testo per l'inserimento del testo da tradurre"
                                << "Inserisci qui il testo da tradurre"
                                << "Digita o incolla il testo che vuoi tradurre";
    QTest::newRow("load_file_button")
        << "load_file_button"
        << "QPushButton"
        << "Carica file"
        << "Carica il testo da un file"
        << "Clicca per selezionare un file di testo da caricare"
        << "Apre una finestra per selezionare un file di testo che sarà caricato nell'area di "
           "testo da tradurre";
    QTest::newRow("translate_button")
        << "translate_button"
        << "QPushButton"
        << "Traduci"
        << "Traduci il testo"
        << "Clicca per tradurre il testo inserito"
        << "Esegue la traduzione del testo inserito nell'area di testo";
    QTest::newRow("voice_input_button")
        << "voice_input_button"
        << "QPushButton"
        << "Parla (Riconoscimento Vocale)"
        << "Avvia il riconoscimento vocale"
        << "Clicca per avviare il riconoscimento vocale"
        << "Avvia il riconoscimento vocale che inserirà automaticamente il testo nell'area di "
           "testo da tradurre";
    QTest::newRow("output_text") << "output_text"
                                 << "QLineEdit"
                                 << ""
                                 << "Area di testo con il testo tradotto"
                                 << "Area con il testo tradotto"
                                 << "Area in sola lettura con il testo tradotto";
    QTest::newRow("save_button")
        << "save_button"
        << "QPushButton"
        << "Salva"
        << "Salva il testo tradotto"
        << "Clicca per salvare il testo tradotto in un file"
        << "Salva il testo tradotto in un file, con possibilità di scelta del nome del file";
    // The starting value as a string, since the column holds text for all three widget types;
    // speed_range() expects the same 150 as a number.
    QTest::newRow("speed_spinbox")
        << "speed_spinbox"
        << "QSpinBox"
        << "150"
        << "Velocità di sintesi vocale, un valore maggiore equivale a una sintesi più veloce"
        << "Velocità voce"
        << "Seleziona la velocità di riproduzione della sintesi vocale";
    QTest::newRow("speak_button") << "speak_button"
                                  << "QPushButton"
                                  << "Ascolta"
                                  << "Ascolta la traduzione"
                                  << "Clicca per ascoltare il testo tradotto tramite sintesi vocale"
                                  << "Riproduce tramite sintesi vocale il testo tradotto";
    QTest::newRow("exit_button") << "exit_button"
                                 << "QPushButton"
                                 << "Esci"
                                 << "Chiudi l'applicazione"
                                 << "Clicca per chiudere l'applicazione"
                                 << "Chiude l'applicazione";
    QTest::newRow("tts_manager_button")
        << "tts_manager_button"
        << "QPushButton"
        << "TTS presenti nel sistema"
        << "Gestione voci TTS"
        << "Apre una finestra per la gestione delle voci TTS presenti nel sistema"
        << "Apre una finestra per la selezione delle voci TTS da utilizzare";
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, accessible);
    QFETCH(QString, tip);
    QFETCH(QString, whats_this);

    auto *widget = m_window->findChild<QWidget *>(name);
    // Leaves the test when the name is not found, before the pointer is used below.
    QVERIFY(widget);
    // Compares the name of the object's real class, so a subclass with its own Q_OBJECT would fail
    // even though the casts below accept it.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), type);
    QVERIFY(widget->isEnabled());
    QCOMPARE(widget->accessibleName(), accessible);
    QCOMPARE(widget->toolTip(), tip);
    QCOMPARE(widget->whatsThis(), whats_this);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        // An ampersand would turn the next letter into an Alt shortcut. "&Traduci" would claim
        // Alt+T, which shortcut_translate holds already, and Qt treats a key claimed twice as
        // ambiguous instead of running the command.
        QVERIFY(!button->text().contains('&'));
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->text(), text);
        // Longer than the toolkit's default: nothing is cut at 32,767.
        QVERIFY(edit->maxLength() > QLineEdit().maxLength());
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        QCOMPARE(QString::number(spin->value()), text);
    }
}

void TestMainWindow::layout_order()
{
    QLayout *column = m_window->centralWidget()->layout();
    QVERIFY(qobject_cast<QVBoxLayout *>(column));
    // Flattens the column into names from top to bottom, with a nested row as one bracketed entry,
    // so one list comparison checks order, grouping and completeness.
    QStringList order;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        // An item is a widget, a layout or a spacer; a spacer matches neither branch and adds
        // nothing to the list.
        if (QWidget *w = item->widget()) {
            order << w->objectName();
        } else if (QLayout *row = item->layout()) {
            // Only a horizontal row may be nested; its three items read
            // "[speed_label,speed_spinbox,speak_button]".
            QVERIFY(qobject_cast<QHBoxLayout *>(row));
            QStringList inner;
            for (int j = 0; j < row->count(); ++j)
                inner << row->itemAt(j)->widget()->objectName();
            order << '[' + inner.join(',') + ']';
        }
    }
    const QStringList expected{
        "lang_from_label",  "lang_from_combo",   "lang_to_label",
        "lang_to_combo",    "swap_lang_button",  "input_text",
        "load_file_button", "translate_button",  "voice_input_button",
        "output_text",      "save_button",       "[speed_label,speed_spinbox,speak_button]",
        "exit_button",      "tts_manager_button"};
    QCOMPARE(order, expected);
    // The progress bar is not part of the resting layout; it is looked for again after Return is
    // pressed, where its absence means no translation began.
    QVERIFY(!m_window->findChild<QProgressBar *>());
    QCOMPARE(m_window->findChild<QLineEdit *>("input_text")->placeholderText(),
             QStringLiteral("Incolla o scrivi qui il testo da tradurre"));
    QVERIFY(m_window->findChild<QLineEdit *>("output_text")->placeholderText().isEmpty());
}

void TestMainWindow::labels_without_help()
{
    // The rows hold UTF-8 text, hence fromUtf8() below: "Velocità" has a letter outside ASCII.
    const struct {
        const char *name;
        const char *text;
        const char *accessible;
    } rows[] = {{"lang_from_label", "Lingua di origine:", ""},
                {"lang_to_label", "Lingua di destinazione:", ""},
                {"speed_label", "Velocità:", "Velocità di riproduzione della sintesi vocale"}};
    for (const auto &row : rows) {
        auto *label = m_window->findChild<QLabel *>(row.name);
        QVERIFY2(label, row.name);
        QCOMPARE(label->text(), QString::fromUtf8(row.text));
        QCOMPARE(label->accessibleName(), QString::fromUtf8(row.accessible));
        QVERIFY(label->toolTip().isEmpty());
        QVERIFY(label->whatsThis().isEmpty());
        QVERIFY(!label->buddy());
    }
}

void TestMainWindow::menus()
{
    QMenuBar *bar = m_window->menuBar();
    // Collects each item as "Menu>Item=Shortcut", such as "File>Salva=Ctrl+S". Comparing the lists
    // then checks names, keys, order and number in one step, and a new menu item needs its entry
    // here.
    QStringList seen;
    for (QAction *menu_action : bar->actions()) {
        QMenu *menu = menu_action->menu();
        QVERIFY(menu);
        for (QAction *item : menu->actions()) {
            QVERIFY(!item->isSeparator());
            QVERIFY(item->icon().isNull());
            QVERIFY(item->statusTip().isEmpty());
            QVERIFY(!item->isCheckable());
            // PortableText spells keys the same on each platform and in each language, unlike
            // NativeText.
            seen << menu_action->text() + '>' + item->text() + '=' +
                        item->shortcut().toString(QKeySequence::PortableText);
        }
    }
    const QStringList expected{"File>Carica File=Ctrl+O", "File>Salva=Ctrl+S", "File>Esci=Ctrl+Q",
                               "Modifica>Inverti Lingue=Ctrl+I", "Aiuto>Gestione voci TTS=Ctrl+M"};
    QCOMPARE(seen, expected);
    for (const QString &entry : seen)
        QVERIFY2(!entry.contains('&'), qPrintable(entry));
}

void TestMainWindow::alt_shortcuts()
{
    // Names and keys are matched by position. shortcut_listen on Alt+A reads the translation
    // aloud, while shortcut_speak on Alt+P starts voice recognition, as the rows of
    // every_way_reaches_its_command_data() show.
    const QStringList names{"shortcut_listen",      "shortcut_translate", "shortcut_speak",
                            "shortcut_load_file",   "shortcut_save",      "shortcut_swap_lang",
                            "shortcut_tts_manager", "shortcut_exit"};
    const QStringList keys{"Alt+A", "Alt+T", "Alt+P", "Alt+O", "Alt+S", "Alt+I", "Alt+M", "Alt+Q"};
    const auto shortcuts =
        m_window->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
    // Guards the indexing below: with fewer children the loop would read past the list, with more
    // it would miss some.
    QCOMPARE(shortcuts.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Creation order is the order of the children.
        QCOMPARE(shortcuts[i]->objectName(), names[i]);
        QCOMPARE(shortcuts[i]->key().toString(QKeySequence::PortableText), keys[i]);
        // Window context makes a shortcut work whichever widget of the window has the focus, which
        // keys_reach_their_handlers() then tries out.
        QCOMPARE(shortcuts[i]->context(), Qt::WindowShortcut);
        QVERIFY(shortcuts[i]->isEnabled());
    }
}

void TestMainWindow::keys_reach_their_handlers_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifier");
    QTest::newRow("Alt+I in the input field")
        << "input_text" << int(Qt::Key_I) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+I in the spin box")
        << "speed_spinbox" << int(Qt::Key_I) << int(Qt::ControlModifier);
    QTest::newRow("Alt+I on a button")
        << "translate_button" << int(Qt::Key_I) << int(Qt::AltModifier);
}

void TestMainWindow::keys_reach_their_handlers()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifier);
    // Window shortcuts fire only in the active window, so this has to come before the keys are
    // sent.
    QVERIFY(m_fixture.activate());
    auto *target = m_window->findChild<QWidget *>(focus);
    target->setFocus();
    // The window starts with Italian to English, so one swap makes English the origin; a command
    // that ran twice would swap back to Italian and fail the comparison.
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifier));
    // Swapping is the visible effect of the swap command.
    QCOMPARE(m_window->findChild<QPushButton *>("lang_from_combo")->text(),
             QStringLiteral("Lingua di origine: inglese"));

    // Alt+T reaches the translation command from the same places.
    auto box = answer_message_box();
    QTest::keyClick(target, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(box->seen);
    // The input field is still empty, so the command stops at this message and starts no
    // translation.
    QCOMPARE(box->text, QStringLiteral("Inserisci un testo da tradurre."));
}

void TestMainWindow::every_way_reaches_its_command_data()
{
    // how: "Alt+X" / "Ctrl+X" typed in the focus widget, "menu:Item" or "button:name".
    QTest::addColumn<QString>("how");
    // Used only by rows that type keys; menu and button rows leave it empty.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text"); // empty: not a message box

    // Title and text together identify the command: three of them share the title "Errore" and
    // differ only in the text, while the two dialogs are known by title alone.
    const QString no_output_to_read = QStringLiteral("Nessun testo tradotto da leggere.");
    const QString no_output_to_save = QStringLiteral("Nessun testo tradotto da salvare.");
    const QString no_input = QStringLiteral("Inserisci un testo da tradurre.");
    const QString no_recognizer = QStringLiteral("Errore: riconoscimento vocale non disponibile.");
    const QString files = QStringLiteral("Seleziona file di testo");
    const QString voices = QStringLiteral("Gestione Voci TTS");

    // Swapping and closing have no rows here: neither shows a modal, and
    // keys_reach_their_handlers() and closing() check them by their effect.
    QTest::newRow("Alt+A") << "Alt+A"
                           << "input_text"
                           << "Errore" << no_output_to_read;
    QTest::newRow("button Ascolta") << "button:speak_button"
                                    << ""
                                    << "Errore" << no_output_to_read;
    QTest::newRow("Alt+T") << "Alt+T"
                           << "speed_spinbox"
                           << "Errore" << no_input;
    QTest::newRow("Alt+P") << "Alt+P"
                           << "input_text"
                           << "Errore riconoscimento vocale" << no_recognizer;
    QTest::newRow("button Parla") << "button:voice_input_button"
                                  << ""
                                  << "Errore riconoscimento vocale" << no_recognizer;
    // An empty text stands for a dialog that is no message box, for which the test leaves
    // seen_text unset.
    QTest::newRow("Alt+O") << "Alt+O"
                           << "speed_spinbox" << files << "";
    QTest::newRow("Ctrl+O") << "Ctrl+O"
                            << "input_text" << files << "";
    // The menu says "Carica File" and the button "Carica file"; the lookup compares the menu text
    // exactly, so the capital matters.
    QTest::newRow("menu Carica File") << "menu:Carica File"
                                      << "" << files << "";
    QTest::newRow("button Carica file") << "button:load_file_button"
                                        << "" << files << "";
    QTest::newRow("Alt+S") << "Alt+S"
                           << "input_text"
                           << "Errore" << no_output_to_save;
    QTest::newRow("Ctrl+S") << "Ctrl+S"
                            << "speed_spinbox"
                            << "Errore" << no_output_to_save;
    QTest::newRow("menu Salva") << "menu:Salva"
                                << ""
                                << "Errore" << no_output_to_save;
    QTest::newRow("button Salva") << "button:save_button"
                                  << ""
                                  << "Errore" << no_output_to_save;
    QTest::newRow("Alt+M") << "Alt+M"
                           << "input_text" << voices << "";
    QTest::newRow("Ctrl+M") << "Ctrl+M"
                            << "speed_spinbox" << voices << "";
    QTest::newRow("menu Gestione voci TTS") << "menu:Gestione voci TTS"
                                            << "" << voices << "";
    QTest::newRow("button TTS") << "button:tts_manager_button"
                                << "" << voices << "";
}

void TestMainWindow::every_way_reaches_its_command()
{
    QFETCH(QString, how);
    QFETCH(QString, focus);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QString seen_title, seen_text;
    // Set up before the command runs, because a modal opened by it may hold up the call until it
    // is closed. It notes the title of whatever opens, and the text only for a message box.
    ModalAnswer answer([&](QWidget *modal) {
        seen_title = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            seen_text = box->text();
    });
    // The prefix picks the way in and is cut off by its length: five characters for "menu:", so
    // "menu:Salva" leaves "Salva", and seven for "button:".
    if (how.startsWith(u"menu:")) {
        const QString item = how.mid(5);
        for (QAction *menu : m_window->menuBar()->actions()) {
            for (QAction *action : menu->menu()->actions()) {
                // Goes through all menus, so the row needs no menu name as long as item texts are
                // unique.
                if (action->text() == item)
                    action->trigger();
            }
        }
    } else if (how.startsWith(u"button:")) {
        m_window->findChild<QPushButton *>(how.mid(7))->click();
    } else {
        // Only the key rows need an active window and a focus; click() and trigger() work without
        // them.
        QVERIFY(m_fixture.activate());
        auto *target = m_window->findChild<QWidget *>(focus);
        target->setFocus();
        const QKeySequence keys(how);
        QTest::keySequence(target, keys);
    }
    QTRY_VERIFY(answer.ran());
    QCOMPARE(seen_title, title);
    // For the dialogs seen_text is a null string, which compares equal to the row's empty one.
    QCOMPARE(seen_text, text);
    // Waits until the modal is gone, so that cleanup() doesn't stop the window beneath it.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::output_is_read_only_and_return_starts_nothing()
{
    QVERIFY(m_fixture.activate());
    auto *output = m_window->findChild<QLineEdit *>("output_text");
    QVERIFY(output->isReadOnly());
    output->setFocus();
    // Sent as key events, which read-only mode has to ignore; setText() would still work on such a
    // field.
    QTest::keyClicks(output, "abc");
    QVERIFY(output->text().isEmpty());

    auto *input = m_window->findChild<QLineEdit *>("input_text");
    input->setFocus();
    QTest::keyClicks(input, "ciao");
    // The field holds text by now, so a translation started by Return would have something to work
    // on and wouldn't stop at the empty-input message.
    QTest::keyClick(input, Qt::Key_Return);
    // A started translation would have created the bar at once.
    QVERIFY(!m_window->findChild<QProgressBar *>());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::speed_range()
{
    auto *spin = m_window->findChild<QSpinBox *>("speed_spinbox");
    QCOMPARE(spin->minimum(), 50);
    QCOMPARE(spin->maximum(), 300);
    QCOMPARE(spin->singleStep(), 1);
    QVERIFY(spin->prefix().isEmpty());
    QVERIFY(spin->suffix().isEmpty());
    QCOMPARE(spin->value(), 150);
}

void TestMainWindow::closing_data()
{
    // The word picks a branch in closing(); "close" is the one that falls through to its last
    // else.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esci button") << "button";
    QTest::newRow("Ctrl+Q") << "ctrl";
    QTest::newRow("Alt+Q") << "alt";
    QTest::newRow("title bar") << "close";
}

void TestMainWindow::closing()
{
    QFETCH(QString, how);
    QVERIFY(m_fixture.activate());
    if (how == "button")
        m_window->findChild<QPushButton *>("exit_button")->click();
    else if (how == "ctrl")
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
    else if (how == "alt")
        QTest::keyClick(m_window->findChild<QLineEdit *>("input_text"), Qt::Key_Q, Qt::AltModifier);
    else
        m_window->close();
    // Reads the window after closing it, so closing has to hide the window and not delete it.
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(!QApplication::activeModalWidget()); // no confirmation asked
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
