/*
 * Builds the window, ties its commands to their handlers and stops its jobs at the end. Buttons
 * come from one table, and menu items, buttons and shortcuts for a command lead to the same
 * handler. Work that could delay the window's appearance goes through FirstFrameWatch, which holds
 * it until the first paint and then runs it from the event loop. The constructor's steps depend on
 * their order: the status label must exist before the connection check writes to it, the layout
 * before the controls, and the watch before deferred work is handed over. On destruction the
 * running jobs are all interrupted first and then waited for together.
 */
#include "main_window.h"

#include "input_intake.h"
#include "line_edit_focus.h"
#include "message_box.h"
#include "ocr/ocr_thread.h"
#include "platform/background_job.h"
#include "platform/process_exit.h"
#include "platform/settings.h"
#include "platform/startup_stamps.h"
#include "speech/engine_host.h"
#include "speech/speech_engine.h"
#include "speech/speech_rate.h"
#include "speech/tts_thread.h"
#include "speech/voice_catalog.h"
#include "speech/voice_input_thread.h"
#include "text_length_validator.h"
#include "text_limits.h"
#include "translation/translation_thread.h"
#include "widget_help.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Width, then height. The window is fixed at this size, so a control added to the layout has to
// fit in it: the user cannot enlarge the window.
constexpr QSize kWindowSize(500, 450);

// One of the window's buttons; the texts are UTF-8.
struct ButtonRow {
    // The member that receives the new button. It also identifies the row: build_controls compares
    // it to know where to stop adding.
    QPushButton *MainWindow::*button;
    const char *name; // the member's name, by which tests and accessibility tools find it
    const char *text;
    const char *accessible_name;
    const char *tool_tip;
    const char *whats_this;
    // Called with the window as its argument, which lets one type hold both MainWindow's own slots
    // and the inherited QWidget::close, whose bool result is dropped.
    std::function<void(MainWindow *)> handler;
};

} // namespace

// Holds work back until the window's first paint, then runs it queued, once
// that frame has been flushed, one piece after the other.
class MainWindow::FirstFrameWatch final : public QObject {
public:
    using QObject::QObject;

    // Before the first paint the work joins the list; after it, each piece is queued as a call of
    // its own. Either way nothing runs inside add() itself, so a caller can finish its own set-up
    // first.
    void add(std::function<void()> work)
    {
        if (m_seen) {
            QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
            return;
        }
        m_pending.push_back(std::move(work));
    }

    // Sees the window's events before the window does. The first paint only queues the work: the
    // queued call is reached once control is back in the event loop, after this paint has been
    // handled. m_seen makes it happen once, so later paints pass straight through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // One queued call runs them in turn: a box one of them shows runs
            // its own event loop, in which the next must not start.
            QMetaObject::invokeMethod(
                this,
                [pending = std::move(m_pending)] {
                    for (const std::function<void()> &work : pending)
                        work();
                },
                Qt::QueuedConnection);
            // A moved-from vector is valid but its contents are unspecified; clearing it makes it
            // surely empty.
            m_pending.clear();
        }
        // The base class returns false, which lets the event go on to the window. Returning true
        // for the paint would leave the window undrawn.
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
    std::vector<std::function<void()>> m_pending;
};

MainWindow::MainWindow()
{
    setWindowTitle(QStringLiteral("Traduttore di testi realizzato da Varrodine"));
    setFixedSize(kWindowSize);

    auto *central = new QWidget(this);
    // Given to the central widget, so controls made with the window as parent are moved under that
    // widget when they are added here.
    m_main_layout = new QVBoxLayout(central);
    setCentralWidget(central);

    status_bar = new QStatusBar(this);
    setStatusBar(status_bar);
    connection_status_label = new QLabel(this);
    connection_status_label->setObjectName(QStringLiteral("connection_status_label"));
    connection_status_label->setProperty("role", QStringLiteral("status"));
    status_bar->addPermanentWidget(connection_status_label);

    // Comes after the label is made, because the outcome is written straight into it and
    // is_connected() later reads it back from there.
    update_internet_status();
    startup_stamp("connectivity");

    build_menus();

    language_codes = make_language_codes();
    language_names = make_language_names();

    build_controls();

    // Made before the calls below that hand it work, and installed on the window itself, whose own
    // paint is the one it waits for.
    m_first_frame_watch = new FirstFrameWatch(this);
    installEventFilter(m_first_frame_watch);

    // Opened off the GUI thread: a speech service that hangs never holds the
    // window. The voices are listed in the background once it is on screen.
    engine = std::make_unique<HeldSpeechEngine>();
    list_voices_after_first_frame();

    // Read once the window is on screen, so that it never delays the first
    // frame, and said where a user who started from the menu sees it.
    run_after_first_frame([this] { show_settings_problems(); });

    build_shortcuts();

    // A picture pasted into the input field, a picture or text file dropped
    // on the window: read as "Carica file" reads a chosen one.
    m_intake = new InputIntake(
        this, input_text, [this](const QImage &picture) { read_picture_into_input({}, picture); },
        [this](const QString &path) { load_input_from(path); });
}

void MainWindow::show_settings_problems()
{
    // The first read of the file; its problems also went to standard error.
    const QStringList problems = config_file_problems();
    // No problems, no box. Several are shown in a single box, one per line, so the user has only
    // one to dismiss.
    if (!problems.isEmpty())
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                         problems.join(u'\n'));
}

// Usable only once the constructor has made the watch; until then the pointer is null. The work
// may use the window freely, as the watch is its child and pending calls to the watch are dropped
// with it.
void MainWindow::run_after_first_frame(std::function<void()> work)
{
    m_first_frame_watch->add(std::move(work));
}

// Jobs are stopped while the window's members still exist. The destructor is defined here because
// the header only declares the job and engine classes, and unique_ptr needs their full definitions
// to delete them.
MainWindow::~MainWindow()
{
    stop_jobs();
}

// If three jobs need one, two and two seconds to stop, the wait is about two seconds rather than
// five, since all were asked before the first wait began.
void MainWindow::stop_jobs()
{
    // Ask all at once, then wait against one deadline, so their waits overlap.
    for (QThread *job :
         {static_cast<QThread *>(translation_thread.get()),
          static_cast<QThread *>(voice_input_thread.get()),
          static_cast<QThread *>(tts_thread.get()), static_cast<QThread *>(ocr_thread.get())}) {
        // A job that was never started has a null pointer.
        if (job)
            job->requestInterruption();
    }
    // A fixed point in time, not a length: what the first wait uses up is no longer there for the
    // next ones.
    const QDeadlineTimer deadline = process_exit::stop_deadline();
    background::finish_job(translation_thread, deadline);
    background::finish_job(voice_input_thread, deadline);
    background::finish_job(tts_thread, deadline);
    background::finish_job(ocr_thread, deadline);
}

void MainWindow::build_menus()
{
    menu_bar = new QMenuBar(this);
    setMenuBar(menu_bar);

    QMenu *file_menu = menu_bar->addMenu(QStringLiteral("File"));
    QMenu *edit_menu = menu_bar->addMenu(QStringLiteral("Modifica"));
    QMenu *help_menu = menu_bar->addMenu(QStringLiteral("Aiuto"));

    // Makes one menu entry, owned by the window, with its key. The handler's type is left open
    // because close is a QWidget member and the others are MainWindow's.
    const auto add_item = [this](QMenu *menu, const QString &text, const char *key, auto handler) {
        auto *action = new QAction(text, this);
        // Read as written here, not in the interface's language: that would
        // ask Qt's catalogue for the names of the keys at start.
        action->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
        connect(action, &QAction::triggered, this, handler);
        menu->addAction(action);
    };
    add_item(file_menu, QStringLiteral("Carica File"), "Ctrl+O", &MainWindow::load_text_from_file);
    add_item(file_menu, QStringLiteral("Salva"), "Ctrl+S", &MainWindow::save_text);
    // Closing the last window ends Qt's event loop by default, so main() then leaves the block
    // that holds the window and its destructor stops the jobs.
    add_item(file_menu, QStringLiteral("Esci"), "Ctrl+Q", &QWidget::close);
    add_item(edit_menu, QStringLiteral("Inverti Lingue"), "Ctrl+I", &MainWindow::swap_languages);
    add_item(help_menu, QStringLiteral("Gestione voci TTS"), "Ctrl+M",
             &MainWindow::open_tts_manager);
}

// Needs m_main_layout. Labels, fields and buttons are made strictly from top to bottom, with the
// table's buttons drawn in between the others as their place comes up.
void MainWindow::build_controls()
{
    // The window's buttons, top to bottom. The language buttons' texts and
    // accessible names come from show_lang_from and show_lang_to.
    const ButtonRow buttons[] = {
        {&MainWindow::lang_from_combo, "lang_from_combo", "", "",
         "Clicca per cambiare la lingua di origine",
         "Clicca per aprire una lista con le lingue disponibili per la traduzione di origine",
         &MainWindow::select_lang_from},
        {&MainWindow::lang_to_combo, "lang_to_combo", "", "",
         "Clicca per cambiare la lingua di destinazione",
         "Clicca per aprire una lista con le lingue disponibili per la traduzione di destinazione",
         &MainWindow::select_lang_to},
        {&MainWindow::swap_lang_button, "swap_lang_button", "Inverti Lingue",
         "Inverti la lingua di origine e destinazione",
         "Clicca per invertire le lingue di origine e destinazione",
         "Inverte la lingua di origine con quella di destinazione e viceversa",
         &MainWindow::swap_languages},
        {&MainWindow::load_file_button, "load_file_button", "Carica file",
         "Carica il testo da un file", "Clicca per selezionare un file di testo da caricare",
         "Apre una finestra per selezionare un file di testo che sarà caricato nell'area di "
         "testo da tradurre",
         &MainWindow::load_text_from_file},
        {&MainWindow::translate_button, "translate_button", "Traduci", "Traduci il testo",
         "Clicca per tradurre il testo inserito",
         "Esegue la traduzione del testo inserito nell'area di testo", &MainWindow::translate_text},
        {&MainWindow::voice_input_button, "voice_input_button", "Parla (Riconoscimento Vocale)",
         "Avvia il riconoscimento vocale", "Clicca per avviare il riconoscimento vocale",
         "Avvia il riconoscimento vocale che inserirà automaticamente il testo nell'area di "
         "testo da tradurre",
         &MainWindow::start_voice_input},
        {&MainWindow::save_button, "save_button", "Salva", "Salva il testo tradotto",
         "Clicca per salvare il testo tradotto in un file",
         "Salva il testo tradotto in un file, con possibilità di scelta del nome del file",
         &MainWindow::save_text},
        {&MainWindow::speak_button, "speak_button", "Ascolta", "Ascolta la traduzione",
         "Clicca per ascoltare il testo tradotto tramite sintesi vocale",
         "Riproduce tramite sintesi vocale il testo tradotto", &MainWindow::speak_translation},
        {&MainWindow::exit_button, "exit_button", "Esci", "Chiudi l'applicazione",
         "Clicca per chiudere l'applicazione", "Chiude l'applicazione", &QWidget::close},
        {&MainWindow::tts_manager_button, "tts_manager_button", "TTS presenti nel sistema",
         "Gestione voci TTS",
         "Apre una finestra per la gestione delle voci TTS presenti nel sistema",
         "Apre una finestra per la selezione delle voci TTS da utilizzare",
         &MainWindow::open_tts_manager},
    };

    // Adds the table's next buttons, up to and including `last`. Each control
    // is made as it is laid out: Tab goes in the order the controls were made.
    const ButtonRow *next = std::begin(buttons);
    // The position in the table is kept between calls. After the input field, for example, asking
    // for voice_input_button adds load_file_button, translate_button and voice_input_button. Calls
    // must name buttons in table order: one already passed would never match, and the rest of the
    // table would be added at once.
    const auto add_buttons_through = [&](QPushButton *MainWindow::*last, QBoxLayout *layout) {
        while (next != std::end(buttons)) {
            const ButtonRow &row = *next++;
            auto *button = new QPushButton(QString::fromUtf8(row.text), this);
            button->setObjectName(QString::fromLatin1(row.name));
            describe(button, QString::fromUtf8(row.accessible_name),
                     QString::fromUtf8(row.tool_tip), QString::fromUtf8(row.whats_this));
            // The handler is copied into the lambda because the table is local and gone by the
            // time a button is clicked.
            connect(button, &QPushButton::clicked, this,
                    [this, handler = row.handler] { handler(this); });
            layout->addWidget(button);
            // Stored before the return, so that code after the call can use the last button too,
            // as show_lang_from does below.
            this->*row.button = button;
            if (row.button == last)
                return;
        }
    };

    lang_from_label = new QLabel(QStringLiteral("Lingua di origine:"), this);
    lang_from_label->setObjectName(QStringLiteral("lang_from_label"));
    m_main_layout->addWidget(lang_from_label);
    add_buttons_through(&MainWindow::lang_from_combo, m_main_layout);
    // The starting language, by its name; its code is looked up from language_codes when a job
    // needs it. The button exists by now, ready to show it.
    selected_lang_from = QStringLiteral("italiano");
    show_lang_from(selected_lang_from);

    lang_to_label = new QLabel(QStringLiteral("Lingua di destinazione:"), this);
    lang_to_label->setObjectName(QStringLiteral("lang_to_label"));
    m_main_layout->addWidget(lang_to_label);
    add_buttons_through(&MainWindow::lang_to_combo, m_main_layout);
    selected_lang_to = QStringLiteral("inglese");
    show_lang_to(selected_lang_to);
    add_buttons_through(&MainWindow::swap_lang_button, m_main_layout);

    input_text = new QLineEdit(this);
    input_text->setObjectName(QStringLiteral("input_text"));
    input_text->setPlaceholderText(QStringLiteral("Incolla o scrivi qui il testo da tradurre"));
    describe(input_text, QStringLiteral("Area di testo per l'inserimento del testo da tradurre"),
             QStringLiteral("Inserisci qui il testo da tradurre"),
             QStringLiteral("Digita o incolla il testo che vuoi tradurre"));
    report_focus_before_caret(input_text);
    // One over the limit, so a huge paste is trimmed cheaply before the
    // validator refuses it whole.
    input_text->setMaxLength(kInputTextLimit + 1);
    input_text->setValidator(new TextLengthValidator(kInputTextLimit, input_text));
    // One edit can be rejected twice (length, then validator): one box for it.
    auto refusal_pending = std::make_shared<bool>(false);
    // The flag is shared by this handler and the timer's. The first rejection finds it false, sets
    // it and starts the timer; a second one from the same edit finds it true and stops here.
    connect(input_text, &QLineEdit::inputRejected, this, [this, refusal_pending] {
        if (std::exchange(*refusal_pending, true))
            return;
        // Waits for the event loop, so the box does not open in the middle of the edit. The flag
        // is cleared before the box, so that a later refusal is reported again.
        QTimer::singleShot(0, this, [this, refusal_pending] {
            *refusal_pending = false;
            show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                             input_refused_text());
        });
    });
    m_main_layout->addWidget(input_text);
    add_buttons_through(&MainWindow::voice_input_button, m_main_layout);

    output_text = new QLineEdit(this);
    output_text->setObjectName(QStringLiteral("output_text"));
    output_text->setReadOnly(true);
    describe(output_text, QStringLiteral("Area di testo con il testo tradotto"),
             QStringLiteral("Area con il testo tradotto"),
             QStringLiteral("Area in sola lettura con il testo tradotto"));
    report_focus_before_caret(output_text);
    // The field cuts longer text to this length, and save_text takes its text from the field, so
    // this also bounds what is saved.
    output_text->setMaxLength(kOutputTextLimit);
    m_main_layout->addWidget(output_text);
    add_buttons_through(&MainWindow::save_button, m_main_layout);

    auto *speed_row = new QHBoxLayout;
    speed_label = new QLabel(QStringLiteral("Velocità:"), this);
    speed_label->setObjectName(QStringLiteral("speed_label"));
    speed_label->setAccessibleName(QStringLiteral("Velocità di riproduzione della sintesi vocale"));
    speed_row->addWidget(speed_label);
    speed_spinbox = new QSpinBox(this);
    speed_spinbox->setObjectName(QStringLiteral("speed_spinbox"));
    // The range goes first: setValue clamps to the range in force, which is 0 to 99 until it is
    // set.
    speed_spinbox->setRange(kMinSpeed, kMaxSpeed);
    speed_spinbox->setValue(kNormalSpeed);
    describe(speed_spinbox,
             QStringLiteral("Velocità di sintesi vocale, un valore maggiore equivale a una "
                            "sintesi più veloce"),
             QStringLiteral("Velocità voce"),
             QStringLiteral("Seleziona la velocità di riproduzione della sintesi vocale"));
    speed_row->addWidget(speed_spinbox);
    add_buttons_through(&MainWindow::speak_button, speed_row);
    // The row has no parent until now; adding it hands it to the main layout, which also takes its
    // controls under the central widget.
    m_main_layout->addLayout(speed_row);

    // Takes the two rows left in the table, exit_button and then tts_manager_button.
    add_buttons_through(&MainWindow::tts_manager_button, m_main_layout);
}

// These keys work whichever of the window's controls has the focus. They call the handlers
// directly, not through the buttons, so a disabled button does not stop its key:
// load_text_from_file, for one, checks for a running picture job itself.
void MainWindow::build_shortcuts()
{
    // Like the menu keys, these are read in Qt's portable form, whatever the interface's language.
    // The window owns the shortcut, and the object name lets it be looked up.
    const auto make = [this](const char *key, const char *name, auto handler) {
        auto *shortcut =
            new QShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText), this);
        shortcut->setObjectName(QString::fromLatin1(name));
        connect(shortcut, &QShortcut::activated, this, handler);
        return shortcut;
    };
    shortcut_listen = make("Alt+A", "shortcut_listen", &MainWindow::speak_translation);
    shortcut_translate = make("Alt+T", "shortcut_translate", &MainWindow::translate_text);
    shortcut_speak = make("Alt+P", "shortcut_speak", &MainWindow::start_voice_input);
    shortcut_load_file = make("Alt+O", "shortcut_load_file", &MainWindow::load_text_from_file);
    shortcut_save = make("Alt+S", "shortcut_save", &MainWindow::save_text);
    shortcut_swap_lang = make("Alt+I", "shortcut_swap_lang", &MainWindow::swap_languages);
    shortcut_tts_manager = make("Alt+M", "shortcut_tts_manager", &MainWindow::open_tts_manager);
    shortcut_exit = make("Alt+Q", "shortcut_exit", &QWidget::close);
}
