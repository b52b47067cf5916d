/*
 * Checks the program's accessibility interface for line edits against the one Qt makes itself.
 * Most tests build two like fields, read one through each interface and compare the answers, then
 * pin down the places where the two are meant to differ: attribute runs, and words or sentences at
 * the end of a text. The program's factory is global and installed once by initTestCase(); tests
 * take it out briefly to get at Qt's interface and must put it back. The last test looks at the
 * voice list of the TTS dialog instead, over fake services.
 */
#include "app/line_edit_accessibility.h"
#include "speech/tts_manager_dialog.h"
#include "support/fake_services.h"
#include "support/fake_speech_engine.h"

#include <QAccessible>
#include <QFileDialog>
#include <QInputDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

// QTest carries data columns as QVariant, so these enum types have to be known to the meta-type
// system for addColumn and QFETCH.
Q_DECLARE_METATYPE(QLineEdit::EchoMode)
Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

namespace {

// Qt's own interface for a fresh field: asked with the program's factory
// out of the way.
QAccessibleInterface *qt_interface(QObject *object)
{
    // Qt caches one interface per object, so this works only for an object not queried before;
    // afterwards the cached interface is returned whichever factory is installed. The factory goes
    // back at once, since later queries depend on it.
    QAccessible::removeFactory(line_edit_accessible);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    QAccessible::installFactory(line_edit_accessible);
    return iface;
}

// A half-open range of text offsets. The start value -2 is one that no expected run contains, so
// an interface that leaves the output arguments untouched fails the comparison.
struct Run {
    int start = -2;
    int end = -2;
    bool operator==(const Run &other) const = default;
};

// QCOMPARE finds this overload by argument type and prints both runs when they differ, such as
// "[0, 4)" against "[0, 10)".
char *toString(const Run &run)
{
    return QTest::toString(QStringLiteral("[%1, %2)").arg(run.start).arg(run.end));
}

// Turns the state bits into names, so a failed comparison shows which flag is missing or extra.
// Flags not listed here are still covered where the test compares the whole states.
QStringList set_flags(const QAccessible::State &state)
{
    QStringList flags;
    const std::pair<const char *, bool> all[] = {
        {"disabled", state.disabled},
        {"selected", state.selected},
        {"focusable", state.focusable},
        {"focused", state.focused},
        {"readOnly", state.readOnly},
        {"invisible", state.invisible},
        {"offscreen", state.offscreen},
        {"editable", state.editable},
        {"multiLine", state.multiLine},
        {"passwordEdit", state.passwordEdit},
        {"hasPopup", state.hasPopup},
        {"selectableText", state.selectableText},
        {"supportsAutoCompletion", state.supportsAutoCompletion},
        {"active", state.active},
        {"modal", state.modal},
    };
    for (const auto &[name, set] : all) {
        if (set)
            flags << QString::fromLatin1(name);
    }
    return flags;
}

Run run_at(QAccessibleInterface *iface, int offset)
{
    Run run;
    iface->textInterface()->attributes(offset, &run.start, &run.end);
    return run;
}

// The boundary types for which Qt's search at the end of a text does not come back; readings()
// leaves out those calls.
bool pieces_never_end(QAccessible::TextBoundaryType boundary)
{
    return boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary;
}

// What a text interface answers, offset by offset, in one comparable list.
QStringList readings(QAccessibleInterface *iface, QLineEdit *field)
{
    QAccessibleTextInterface *text = iface->textInterface();
    QStringList out;
    const int count = text->characterCount();
    out << QStringLiteral("count %1 text '%2' cursor %3 selections %4")
               .arg(count)
               .arg(text->text(0, count))
               .arg(text->cursorPosition())
               .arg(text->selectionCount());
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    out << QStringLiteral("selection %1-%2").arg(start).arg(end);
    // The two fields stand at different places in the window, so rectangles are compared relative
    // to their own field.
    const QPoint origin = field->mapToGlobal(QPoint(0, 0));
    // -2 is the caret. (Qt's text pieces past the end never return.)
    for (int offset = -2; offset <= count; ++offset) {
        // Offset -1 stands for the length of the text, a position the loop reaches anyway as
        // count.
        if (offset == -1)
            continue;
        // Resolves the caret to its real position, so that a caret standing at the end is
        // recognised below as well. After "ciao mondo" is cut to "ciao" with the caret at 4,
        // offset -2 is as unsafe to ask about as offset 4.
        const int at_offset = offset == -2 ? text->cursorPosition() : offset;
        for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                              QAccessible::SentenceBoundary, QAccessible::LineBoundary}) {
            // Qt's own never returns from there (see text_pieces_at_the_end).
            if (!(at_offset == count && count > 0 && pieces_never_end(boundary) &&
                  field->echoMode() == QLineEdit::Normal)) {
                // Cleared before each call, so that a call which sets nothing reads as 0-0 and not
                // as the answer before it.
                start = end = 0;
                const QString at = text->textAtOffset(offset, boundary, &start, &end);
                out << QStringLiteral("at %1/%2 '%3' %4-%5")
                           .arg(offset)
                           .arg(int(boundary))
                           .arg(at)
                           .arg(start)
                           .arg(end);
            }
            start = end = 0;
            const QString before = text->textBeforeOffset(offset, boundary, &start, &end);
            out << QStringLiteral("before '%1' %2-%3").arg(before).arg(start).arg(end);
            start = end = 0;
            const QString after = text->textAfterOffset(offset, boundary, &start, &end);
            out << QStringLiteral("after '%1' %2-%3").arg(after).arg(start).arg(end);
        }
        const QRect rect = text->characterRect(offset);
        // A null rectangle has no position, and shifting it would make the two fields differ by
        // where they stand.
        const QRect local = rect.isNull() ? rect : rect.translated(-origin);
        out << QStringLiteral("rect %1 %2 %3 %4")
                   .arg(local.x())
                   .arg(local.y())
                   .arg(local.width())
                   .arg(local.height());
        // offsetAtPoint() takes screen coordinates, hence the rectangle as it was before the
        // shift.
        if (!rect.isNull())
            out << QStringLiteral("at point %1").arg(text->offsetAtPoint(rect.center()));
    }
    return out;
}

// Two fields alike, side by side in one window: one read through the
// program's interface, one through Qt's.
struct FieldPair {
    FieldPair()
    {
        auto *layout = new QVBoxLayout(&window);
        for (QLineEdit *field : {&ours, &theirs}) {
            // Equal widths keep the character rectangles and the scrolling of long texts
            // comparable.
            field->setFixedWidth(300);
            layout->addWidget(field);
        }
        // Neither field has the focus.
        layout->addWidget(&elsewhere);
        // The focus shows in the accessible state, and only one field could have it; giving it to
        // a third widget keeps the two states alike.
        elsewhere.setFocus();
        // The first query decides which interface a field keeps. This one runs with the program's
        // factory installed, the next with it removed.
        ours_iface = QAccessible::queryAccessibleInterface(&ours);
        theirs_iface = qt_interface(&theirs);
    }
    void apply(const std::function<void(QLineEdit *)> &setup)
    {
        setup(&ours);
        setup(&theirs);
    }
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Declared first so that it is destroyed last: the fields then take themselves out of their
    // parent before it goes. The other way round, the window would delete children that are not on
    // the heap.
    QWidget window;
    QLineEdit ours{&window};
    QLineEdit theirs{&window};
    QPushButton elsewhere{&window};
    // Both belong to Qt's accessibility cache and go with their fields, so nothing here deletes
    // them.
    QAccessibleInterface *ours_iface = nullptr;
    QAccessibleInterface *theirs_iface = nullptr;
};

VoiceInfo voice(const char *id, const char *name, QStringList languages)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), std::move(languages)};
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // QTest looks for a slot with the test's name plus "_data". These small slots let two tests
    // share one table, while fields_data() itself is no slot and so is not run as a test.
    void answers_as_qt_does_data() { fields_data(); }
    void answers_as_qt_does();
    void one_attribute_run_over_the_whole_text_data() { fields_data(); }
    void one_attribute_run_over_the_whole_text();
    void text_pieces_at_the_end_data();
    void text_pieces_at_the_end();
    void edits_as_qt_does_data();
    void edits_as_qt_does();
    void which_fields_get_the_interface_data();
    void which_fields_get_the_interface();
    void the_spin_box_reads_as_before();
    void voice_tree_exposes_no_named_header();

private:
    void fields_data();
};

void TestAccessibility::initTestCase()
{
    // QTest calls this slot once before the tests, so the factory is in place when the first field
    // is queried.
    install_line_edit_accessibility();
}

void TestAccessibility::fields_data()
{
    // Column names and types must match the QFETCH lines in set_up_from_data(). A selection_start
    // of -1 means no selection, in which case the caret is put in the middle of the text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLineEdit::EchoMode>("echo");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<int>("selection_start");
    QTest::addColumn<int>("selection_length");

    const auto normal = QLineEdit::Normal;
    QTest::newRow("empty") << "" << normal << false << "" << -1 << 0;
    QTest::newRow("empty, placeholder as description")
        << "" << normal << false << "Incolla qui" << -1 << 0;
    QTest::newRow("one character") << "a" << normal << false << "" << -1 << 0;
    QTest::newRow("two words") << "ciao mondo" << normal << false << "" << -1 << 0;
    QTest::newRow("two sentences, accents")
        << "Perché sì. Più tardi, forse." << normal << false << "" << -1 << 0;
    QTest::newRow("read-only") << "ciao mondo" << normal << true << "" << -1 << 0;
    // Start 2 and length 5 select "ao mo", leaving unselected text on both sides.
    QTest::newRow("part selected") << "ciao mondo" << normal << false << "" << 2 << 5;
    QTest::newRow("all selected") << "esempio.txt" << normal << false << "" << 0 << 11;
    QTest::newRow("password") << "segreto" << QLineEdit::Password << false << "" << -1 << 0;
    QTest::newRow("no echo") << "segreto" << QLineEdit::NoEcho << false << "" << -1 << 0;
    QTest::newRow("password shown while edited")
        << "segreto" << QLineEdit::PasswordEchoOnEdit << false << "" << -1 << 0;
}

namespace {

// QFETCH reads the current row of whichever test is running, so this helper serves each test whose
// table comes from fields_data().
void set_up_from_data(FieldPair &pair)
{
    QFETCH(QString, text);
    QFETCH(QLineEdit::EchoMode, echo);
    QFETCH(bool, read_only);
    QFETCH(QString, placeholder);
    QFETCH(int, selection_start);
    QFETCH(int, selection_length);
    // One setup for both fields, so that a difference found later comes from the interfaces and
    // not from the fields.
    pair.apply([&](QLineEdit *field) {
        field->setAccessibleName(QStringLiteral("Campo"));
        field->setEchoMode(echo);
        field->setReadOnly(read_only);
        field->setPlaceholderText(placeholder);
        field->setText(text);
        // setSelection() also moves the caret, so the caret is placed by hand only in rows without
        // a selection: at 5 in "ciao mondo", at 0 in an empty text.
        if (selection_start >= 0)
            field->setSelection(selection_start, selection_length);
        else
            field->setCursorPosition(int(text.size() / 2));
    });
}

} // namespace

void TestAccessibility::answers_as_qt_does()
{
    FieldPair pair;
    set_up_from_data(pair);
    // Shown before anything is read, because visibility, geometry and window activity are part of
    // what is compared.
    QVERIFY(pair.show());
    QAccessibleInterface *ours = pair.ours_iface;
    QAccessibleInterface *theirs = pair.theirs_iface;
    QVERIFY(ours && theirs && ours != theirs);
    QVERIFY(ours->textInterface() && ours->editableTextInterface());

    QCOMPARE(ours->role(), theirs->role());
    // The named flags come first for a readable failure; the next line then compares the full
    // state.
    QCOMPARE(set_flags(ours->state()), set_flags(theirs->state()));
    QVERIFY(ours->state() == theirs->state());
    // Checked against the field itself too, since two interfaces that were wrong in the same way
    // would still agree with each other.
    QCOMPARE(ours->state().readOnly, pair.ours.isReadOnly());
    QCOMPARE(ours->state().passwordEdit, pair.ours.echoMode() != QLineEdit::Normal);
    for (auto type : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                      QAccessible::Help, QAccessible::Accelerator})
        QCOMPARE(ours->text(type), theirs->text(type));
    QCOMPARE(ours->actionInterface()->actionNames(), theirs->actionInterface()->actionNames());
    QCOMPARE(ours->parent()->object(), theirs->parent()->object());
    QCOMPARE(ours->childCount(), theirs->childCount());
    // Size only: the fields are stacked in a layout, so their positions differ.
    QCOMPARE(ours->rect().size(), theirs->rect().size());
    QCOMPARE(ours->valueInterface(), nullptr);
    QCOMPARE(readings(ours, &pair.ours), readings(theirs, &pair.theirs));
}

void TestAccessibility::one_attribute_run_over_the_whole_text()
{
    FieldPair pair;
    set_up_from_data(pair);
    QAccessibleInterface *ours = pair.ours_iface;
    // The real text length, also for the password and no-echo rows, where the field displays
    // something else or nothing.
    const int count = int(pair.ours.text().size());
    QCOMPARE(ours->textInterface()->characterCount(), count);
    const Run whole{0, count};
    // The end offset is included: "ciao mondo" is asked at 0 to 10 and must answer [0, 10) each
    // time. For the empty text the one offset is 0 and the run [0, 0).
    for (int offset = 0; offset <= count; ++offset)
        QCOMPARE(run_at(ours, offset), whole);
    // The end and the caret, as screen readers may ask for them.
    QCOMPARE(run_at(ours, -1), whole);
    QCOMPARE(run_at(ours, -2), whole);
    QString attributes = QStringLiteral("unset");
    int start = 0;
    int end = 0;
    attributes = ours->textInterface()->attributes(0, &start, &end);
    QVERIFY(attributes.isEmpty());
    // Beyond the text there is no run.
    QCOMPARE(run_at(ours, count + 1), (Run{-1, -1}));
    // -1 and -2 have a meaning of their own, so -3 is the first negative offset that is out of
    // range.
    QCOMPARE(run_at(ours, -3), (Run{-1, -1}));
}

void TestAccessibility::text_pieces_at_the_end_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");

    // The rows reach the end of the text in three ways: by the plain offset, by -2 for the caret
    // and by -1 for the length.
    QTest::newRow("a word, at the end") << "ciao" << 4 << QAccessible::WordBoundary;
    QTest::newRow("a sentence, at the end") << "Sì." << 3 << QAccessible::SentenceBoundary;
    QTest::newRow("one character, the caret") << "a" << -2 << QAccessible::WordBoundary;
    QTest::newRow("two words, the length") << "ciao mondo" << -1 << QAccessible::WordBoundary;
}

// Qt 6.4's own pieces of text look for ever for a word or sentence at the
// end of a text; the program's answer that there is none.
void TestAccessibility::text_pieces_at_the_end()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, boundary);

    QLineEdit field;
    field.setText(text);
    // The caret row depends on this: setText() leaves the caret at the end, so -2 means that
    // position here.
    QCOMPARE(field.cursorPosition(), int(text.size()));
    QAccessibleTextInterface *ours = QAccessible::queryAccessibleInterface(&field)->textInterface();
    int start = 0;
    int end = 0;
    QCOMPARE(ours->textAtOffset(offset, boundary, &start, &end), QString());
    // The empty answer still has a place: an empty range at the end, such as 4-4 for "ciao".
    QCOMPARE(start, int(text.size()));
    QCOMPARE(end, int(text.size()));
    // Before the end, pieces are Qt's.
    QVERIFY(!ours->textAtOffset(0, boundary, &start, &end).isEmpty());
    // Asking at offset 0 shows that the special case is limited to the end and that the first word
    // or sentence is still found.
    QCOMPARE(start, 0);
}

void TestAccessibility::edits_as_qt_does_data()
{
    using Edit = std::function<void(QAccessibleInterface *)>;
    // Each row carries the edit as a function, run once through each interface, and the text both
    // fields must hold afterwards.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected_text");

    QTest::newRow("delete") << Edit([](QAccessibleInterface *i) {
        // The end offset is exclusive: 4 to 10 removes the space and "mondo".
        i->editableTextInterface()->deleteText(4, 10);
    }) << "ciao";
    QTest::newRow("insert") << Edit([](QAccessibleInterface *i) {
        i->editableTextInterface()->insertText(4, QStringLiteral(" bel"));
    }) << "ciao bel mondo";
    QTest::newRow("replace") << Edit([](QAccessibleInterface *i) {
        i->editableTextInterface()->replaceText(0, 4, QStringLiteral("addio"));
    }) << "addio mondo";
    QTest::newRow("value set") << Edit([](QAccessibleInterface *i) {
        i->setText(QAccessible::Value, QStringLiteral("42"));
    }) << "42";
    // The validator takes whole numbers only, so the old text must stay.
    QTest::newRow("value refused by the validator") << Edit([](QAccessibleInterface *i) {
        i->setText(QAccessible::Value, QStringLiteral("non un numero"));
    }) << "ciao mondo";
    // The text stays as it was; the effect, if there is one, shows in the comparison of
    // accessibleName() between the fields.
    QTest::newRow("name set") << Edit([](QAccessibleInterface *i) {
        i->setText(QAccessible::Name, QStringLiteral("Altro nome"));
    }) << "ciao mondo";
    // The first argument is the number of the selection, and a line edit has only number 0.
    // Offsets 5 to 10 select "mondo".
    QTest::newRow("selection set")
        << Edit([](QAccessibleInterface *i) { i->textInterface()->setSelection(0, 5, 10); })
        << "ciao mondo";
    QTest::newRow("selection added")
        << Edit([](QAccessibleInterface *i) { i->textInterface()->addSelection(1, 3); })
        << "ciao mondo";
    QTest::newRow("selection removed") << Edit([](QAccessibleInterface *i) {
        // Selects something first, so that there is a selection to remove.
        i->textInterface()->setSelection(0, 1, 3);
        i->textInterface()->removeSelection(0);
    }) << "ciao mondo";
    QTest::newRow("caret moved") << Edit([](QAccessibleInterface *i) {
        i->textInterface()->setCursorPosition(7);
    }) << "ciao mondo";
    QTest::newRow("scrolled to a piece")
        << Edit([](QAccessibleInterface *i) { i->textInterface()->scrollToSubstring(5, 9); })
        << "ciao mondo";
}

void TestAccessibility::edits_as_qt_does()
{
    using Edit = std::function<void(QAccessibleInterface *)>;
    QFETCH(Edit, edit);
    QFETCH(QString, expected_text);

    FieldPair pair;
    QIntValidator numbers;
    // The starting text for every row; the offsets in the table count on its 10 characters.
    pair.apply([&](QLineEdit *field) { field->setText(QStringLiteral("ciao mondo")); });
    // Set after the text, so that only what the interface sets is checked.
    pair.apply([&](QLineEdit *field) { field->setValidator(&numbers); });
    QVERIFY(pair.show());
    edit(pair.ours_iface);
    edit(pair.theirs_iface);
    // Both fields are held to the literal text, so an edit that went wrong in both alike would not
    // pass. The delete, insert and replace rows expect text that is no number: of the edits here,
    // only setting the value has to satisfy the validator.
    QCOMPARE(pair.ours.text(), expected_text);
    QCOMPARE(pair.theirs.text(), expected_text);
    QCOMPARE(pair.ours.cursorPosition(), pair.theirs.cursorPosition());
    QCOMPARE(pair.ours.selectionStart(), pair.theirs.selectionStart());
    QCOMPARE(pair.ours.selectedText(), pair.theirs.selectedText());
    QCOMPARE(pair.ours.accessibleName(), pair.theirs.accessibleName());
    // Reads everything again after the edit, which also shows whether the interface follows
    // changes of text, caret and selection.
    QCOMPARE(readings(pair.ours_iface, &pair.ours), readings(pair.theirs_iface, &pair.theirs));
}

void TestAccessibility::which_fields_get_the_interface_data()
{
    using Find = std::function<QLineEdit *(QWidget *)>;
    // A row builds a widget, finds the line edit in it and says whether that field should have a
    // text interface with one run over the whole text.
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::addColumn<Find>("find");
    QTest::addColumn<bool>("whole_run");

    QTest::newRow("a line edit") << std::function<QWidget *()>([] { return new QLineEdit; })
                                 << Find([](QWidget *w) { return static_cast<QLineEdit *>(w); })
                                 << true;
    QTest::newRow("the file-name prompt's field") << std::function<QWidget *()>([] {
        auto *prompt = new QInputDialog;
        prompt->setLabelText(QStringLiteral("Nome file:"));
        return prompt;
    }) << Find([](QWidget *w) { return w->findChild<QLineEdit *>(); })
                                                  << true;
    QTest::newRow("the file chooser's name field") << std::function<QWidget *()>([] {
        auto *chooser = new QFileDialog;
        // A native dialog would have no QLineEdit child to find.
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        return chooser;
    }) << Find([](QWidget *w) { return w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); })
                                                   << true;
    QTest::newRow("the spin box's own field")
        << std::function<QWidget *()>([] { return new QSpinBox; })
        << Find([](QWidget *w) { return w->findChild<QLineEdit *>(); }) << false;
}

void TestAccessibility::which_fields_get_the_interface()
{
    QFETCH(std::function<QWidget *()>, make);
    QFETCH(std::function<QLineEdit *(QWidget *)>, find);
    QFETCH(bool, whole_run);

    // Owns the widget made by the row. The field is either that widget or a child of it, so it
    // must not be deleted separately.
    std::unique_ptr<QWidget> widget(make());
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QLineEdit *field = find(widget.get());
    QVERIFY(field);
    field->setText(QStringLiteral("esempio.txt"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
    QVERIFY(iface);
    // Qt leaves the spin box's field without a text interface of its own.
    QCOMPARE(bool(iface->textInterface()), whole_run);
    // run_at() uses the text interface without checking it, so it is called only where one is
    // expected. "esempio.txt" has 11 characters, hence the run [0, 11).
    if (whole_run)
        QCOMPARE(run_at(iface, 3), (Run{0, 11}));
}

// The spin box reads its field through Qt's interface, as without the
// program's: value, text and role unchanged.
void TestAccessibility::the_spin_box_reads_as_before()
{
    QSpinBox ours;
    QSpinBox theirs;
    for (QSpinBox *box : {&ours, &theirs}) {
        box->setRange(50, 300);
        box->setValue(150);
        box->setAccessibleName(QStringLiteral("Velocità"));
    }
    QAccessibleInterface *ours_iface = QAccessible::queryAccessibleInterface(&ours);
    // The box and its inner field are both queried for the first time while the factory is out.
    // Either one queried earlier or later would have the program's factory consulted, and there
    // would be nothing to compare with.
    QAccessible::removeFactory(line_edit_accessible);
    QAccessibleInterface *theirs_iface = QAccessible::queryAccessibleInterface(&theirs);
    QAccessibleInterface *theirs_field =
        QAccessible::queryAccessibleInterface(theirs.findChild<QLineEdit *>());
    QAccessible::installFactory(line_edit_accessible);
    // Queried with the factory back in place, to show what it makes of a field inside a spin box.
    QAccessibleInterface *ours_field =
        QAccessible::queryAccessibleInterface(ours.findChild<QLineEdit *>());

    QCOMPARE(ours_iface->role(), QAccessible::SpinBox);
    QCOMPARE(ours_iface->text(QAccessible::Value), QStringLiteral("150"));
    QCOMPARE(ours_iface->text(QAccessible::Name), theirs_iface->text(QAccessible::Name));
    QCOMPARE(ours_iface->valueInterface()->currentValue(), QVariant(150));
    QCOMPARE(ours_iface->textInterface()->text(0, 3), QStringLiteral("150"));
    QCOMPARE(ours_iface->childCount(), theirs_iface->childCount());
    // A missing interface is acceptable as long as it is missing on both sides; roles are compared
    // only when there is one.
    QCOMPARE(bool(ours_field), bool(theirs_field));
    if (ours_field)
        QCOMPARE(ours_field->role(), theirs_field->role());
}

// A hidden header still stands in Qt's accessibility tree of a tree view, as
// its first child and as each row's column header: it must say nothing.
void TestAccessibility::voice_tree_exposes_no_named_header()
{
    auto speech = std::make_shared<FakeSpeechState>();
    // The id "it+adam" is a second Italian voice that the rows expected at the end do not include.
    speech->voices = {voice("it", "Italian", {"it"}), voice("it+adam", "Italian+Adam", {"it"}),
                      voice("en", "English", {"en"})};
    // Has to stand before the dialog, which gets its engine from these services, and outlives it
    // because locals are destroyed in reverse order.
    ScopedServices services(fake_speech_services(speech, no_services()));
    TTSManagerDialog dialog(nullptr, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("voice_list"));
    QVERIFY(list);
    // Waits for the list to be usable, as its rows are read below.
    QVERIFY(QTest::qWaitFor([&] { return list->isEnabled(); }));
    // A precondition: the point of the test is what a hidden header still exposes.
    QVERIFY(list->isHeaderHidden());

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    QVERIFY(tree);
    // The rows are laid out on the next turn of the loop.
    QTRY_VERIFY(tree->childCount() > 1);
    QCOMPARE(tree->role(), QAccessible::Tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Voci installate"));
    QStringList rows;
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface *child = tree->child(i);
        QVERIFY(child);
        // The header comes up among the children of the tree; it must have no name and is kept out
        // of the rows compared at the end.
        if (child->role() == QAccessible::ColumnHeader) {
            QCOMPARE(child->text(QAccessible::Name), QString());
            continue;
        }
        rows << child->text(QAccessible::Name);
        QAccessibleTableCellInterface *cell = child->tableCellInterface();
        QVERIFY(cell);
        // A screen reader can also reach the header from a row, through its cell, so that way is
        // checked separately.
        for (QAccessibleInterface *header : cell->columnHeaderCells()) {
            // Handed out unowned: the cache keeps it from now on.
            QAccessible::registerAccessibleInterface(header);
            QCOMPARE(header->text(QAccessible::Name), QString());
        }
    }
    // Exact and in order, so an extra row or a changed label fails as well.
    QCOMPARE(rows, (QStringList{"Italian (it)", "English (en)"}));
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is there
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
