// The floor of the start-up benchmark: a bare window with the program's 14
// controls, three menus with five Ctrl items, eight Alt shortcuts and every
// accessible name, tooltip and What's-This, and nothing else (no icon, no
// translations, no services). Links Qt Widgets only. With
// TRADUTTORE_STARTUP_STAMPS=1 it reports its steps as the program does.
#include "platform/startup_stamps.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Builds a plain widget window, shows it and stays in the event loop, stamping each stage on the
// way. The helper here gives a widget one text for its accessible name, tooltip and What's-This,
// and returns it with its own type, so a control can be created, described and put in a layout in
// one expression. The controls carry no behaviour: no signal is connected to a slot, so the cost
// is that of creating, laying out and painting them.
template <typename W> W *described(W *widget, const QString &text)
{
    widget->setAccessibleName(text);
    widget->setToolTip(text);
    widget->setWhatsThis(text);
    return widget;
}

void build(QMainWindow &window)
{
    window.setWindowTitle(QStringLiteral("Traduttore di testi realizzato da Varrodine"));
    window.setFixedSize(500, 450);
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    window.setCentralWidget(central);
    window.setStatusBar(new QStatusBar(&window));
    // Created without a parent; addPermanentWidget() below hands it to the status bar, which then
    // deletes it.
    auto *status =
        new QLabel(QStringLiteral("<font color='red'>Nessuna connessione Internet</font>"));
    described(status, QStringLiteral("Nessuna connessione Internet"));
    window.statusBar()->addPermanentWidget(status);

    auto *menus = new QMenuBar(&window);
    window.setMenuBar(menus);
    QMenu *file = menus->addMenu(QStringLiteral("File"));
    QMenu *edit = menus->addMenu(QStringLiteral("Modifica"));
    QMenu *help = menus->addMenu(QStringLiteral("Aiuto"));
    const auto item = [&window](QMenu *menu, const char *text, const char *key) {
        // The window is the parent because QMenu::addAction() does not take ownership of an
        // existing action; the window therefore deletes it.
        auto *action = new QAction(QString::fromUtf8(text), &window);
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        menu->addAction(action);
    };
    item(file, "Carica File", "Ctrl+O");
    item(file, "Salva", "Ctrl+S");
    item(file, "Esci", "Ctrl+Q");
    item(edit, "Inverti Lingue", "Ctrl+I");
    item(help, "Gestione voci TTS", "Ctrl+M");

    // The caption doubles as the description, so this suits only buttons whose two texts are the
    // same.
    const auto button = [&](const char *text) {
        layout->addWidget(
            described(new QPushButton(QString::fromUtf8(text), &window), QString::fromUtf8(text)));
    };
    layout->addWidget(new QLabel(QStringLiteral("Lingua di origine:"), &window));
    button("Lingua di origine: italiano");
    layout->addWidget(new QLabel(QStringLiteral("Lingua di destinazione:"), &window));
    button("Lingua di destinazione: inglese");
    button("Inverti Lingue");
    auto *input = described(new QLineEdit(&window), QStringLiteral("input_text"));
    input->setPlaceholderText(QStringLiteral("Incolla o scrivi qui il testo da tradurre"));
    layout->addWidget(input);
    button("Carica file");
    button("Traduci");
    button("Parla (Riconoscimento Vocale)");
    auto *output = described(new QLineEdit(&window), QStringLiteral("output_text"));
    output->setReadOnly(true);
    layout->addWidget(output);
    button("Salva");
    // The row has no parent until addLayout() below gives it to the column. Its widgets already
    // belong to the window, so they can be added first.
    auto *row = new QHBoxLayout;
    auto *speed_label = new QLabel(QStringLiteral("Velocità:"), &window);
    speed_label->setAccessibleName(QStringLiteral("Velocità di riproduzione della sintesi vocale"));
    row->addWidget(speed_label);
    auto *speed = described(new QSpinBox(&window), QStringLiteral("Velocità voce"));
    speed->setRange(50, 300);
    speed->setValue(150);
    row->addWidget(speed);
    row->addWidget(
        described(new QPushButton(QStringLiteral("Ascolta"), &window), QStringLiteral("Ascolta")));
    layout->addLayout(row);
    button("Esci");
    button("TTS presenti nel sistema");
    // Each shortcut is kept alive by its parent window, so the pointer need not be stored.
    for (const char *key : {"Alt+A", "Alt+T", "Alt+P", "Alt+O", "Alt+S", "Alt+I", "Alt+M", "Alt+Q"})
        new QShortcut(QKeySequence(QString::fromLatin1(key)), &window);
}

} // namespace

int main(int argc, char *argv[])
{
    // Taken before QApplication exists, so the time up to here is process loading and the next
    // stamp isolates the cost of constructing the application.
    startup_stamp("libraries");
    QApplication app(argc, argv);
    startup_stamp("application");
    QMainWindow window;
    build(window);
    startup_stamp("window");
    // The watch is set before show(), so that the first frame cannot go by unobserved.
    startup_stamps_watch_first_frame(&window);
    window.show();
    startup_stamp("shown");
    // The process keeps running after its first frame, which lets its idle memory be read from
    // outside; the benchmark then terminates it.
    return app.exec();
}
