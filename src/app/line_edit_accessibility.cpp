/*
 * Lets assistive tools read, select and edit the text of a QLineEdit. Qt calls the installed
 * factory when a tool first asks for a field, and the factory wraps that field in an interface
 * object. The object keeps no copy of the text, caret or selection: calls go straight to the
 * field. Outside the Normal echo mode the characters are withheld, while length and caret are
 * still told.
 */
#include "line_edit_accessibility.h"

#include "line_edit_focus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

namespace {

// Offsets count UTF-16 units and ranges exclude their end: 2 to 5 covers the units 2, 3 and 4.
class AccessibleLineEdit final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEdit(QLineEdit *field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
        // Objects connected to these signals are reported to the tool as controlled by the field.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The casts matter: each base has its own address within the object, and the caller turns the
    // void pointer straight back into that base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        QString text;
        // A password of three units reads as "***"; with NoEcho not even the length is given here.
        if (type == QAccessible::Value) {
            if (plain())
                text = field()->text();
            else if (field()->echoMode() != QLineEdit::NoEcho)
                text = QString(field()->text().size(), u'*');
        }
        if (text.isEmpty())
            text = QAccessibleWidget::text(type);
        // The placeholder serves only when the base class has no description to offer.
        if (text.isEmpty() && type == QAccessible::Description)
            text = field()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text type, const QString &text) override
    {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
            return;
        }
        // QLineEdit::setText keeps even a text its validator rejects, so the check is made here.
        // validate() may alter its argument, hence the copy, and the altered text is what gets
        // stored. An Intermediate result is refused too.
        QString accepted = text;
        if (const QValidator *validator = field()->validator()) {
            int position = 0;
            if (validator->validate(accepted, position) != QValidator::Acceptable)
                return;
        }
        field()->setText(accepted);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        if (field()->isReadOnly())
            state.readOnly = true;
        // Any echo mode but Normal counts, NoEcho included.
        if (!plain())
            state.passwordEdit = true;
        state.selectableText = true;
        return state;
    }

    // The text has no attributes of its own: one run covers all of it,
    // whichever offset is asked (-1 is the end, -2 the caret).
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const int count = characterCount();
        if (offset == -2)
            offset = cursorPosition();
        else if (offset == -1)
            offset = count;
        // The offset just past the last character is valid, as the caret can stand there: with 5
        // characters, 5 gives the run 0 to 5 and 6 gives -1 for both ends.
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = 0;
        *endOffset = count;
        return QString();
    }

    int characterCount() const override { return int(field()->text().size()); }

    QString text(int startOffset, int endOffset) const override
    {
        // The base class's searches for words and other boundaries read the text through this
        // method too.
        if (startOffset > endOffset || !plain())
            return QString();
        return field()->text().mid(startOffset, endOffset - startOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        if (!hidden(startOffset, endOffset))
            return QAccessibleTextInterface::textBeforeOffset(caret_or(offset), boundary,
                                                              startOffset, endOffset);
        return QString();
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        if (!hidden(startOffset, endOffset))
            return QAccessibleTextInterface::textAfterOffset(caret_or(offset), boundary,
                                                             startOffset, endOffset);
        return QString();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        if (hidden(startOffset, endOffset))
            return QString();
        // Both special values become real offsets before the comparison below: in "abc" with the
        // caret at the end, -2 and -1 both turn into 3. An empty text, whose end is 0, goes on to
        // the base class.
        offset = caret_or(offset);
        if (offset == -1)
            offset = characterCount();
        // Qt 6.4 looks for the word or sentence at the end of the text for
        // ever: there is none.
        if (offset == characterCount() && offset > 0 &&
            (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary)) {
            *startOffset = *endOffset = offset;
            return QString();
        }
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    }

    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    // A line edit has one selection at most, so 0 is the only index that means anything in the
    // methods below.
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Another index leaves 0 and 0; index 0 with nothing selected gives -1 and -1, as
        // selectionStart() is then -1.
        if (selectionIndex != 0)
            return;
        *startOffset = field()->selectionStart();
        *endOffset = *startOffset + int(field()->selectedText().size());
    }

    void addSelection(int startOffset, int endOffset) override
    {
        // With room for a single selection, adding one replaces the one there.
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // QLineEdit takes a length, not an end. A negative one selects backwards: 5 to 2 gives -3,
        // which selects 2 to 5 with the caret at 2.
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }

    // Where the character stands in the field's own text layout; the field's
    // horizontal scrolling is not public, so a scrolled text is not followed.
    QRect characterRect(int offset) const override
    {
        // Empty past the end and for a hidden text, so neither gets a rectangle.
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        QTextLayout layout(field()->displayText(), field()->font());
        QTextOption option = layout.textOption();
        option.setTextDirection(field()->layoutDirection());
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        layout.beginLayout();
        // No width is set, so the text stays on one unbroken line; endLayout() completes it, and
        // only then can it be measured.
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QFontMetrics metrics(field()->font());
        QRect rect(int(line.cursorToX(offset)), field()->textMargins().top(),
                   metrics.horizontalAdvance(character), metrics.height());
        // Tools expect screen coordinates.
        rect.moveTo(field()->mapToGlobal(rect.topLeft()));
        return rect;
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        // Gives the nearest caret position, so a point to the right of the text yields its length.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The field keeps its caret in view, so moving the caret does the scrolling. The start
        // comes last and the caret stays there; any selection is dropped.
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }

    void deleteText(int startOffset, int endOffset) override
    {
        // Goes through setText, which also clears the selection and the undo history and puts the
        // caret at the end. Deleting 1 to 3 from "abcd" leaves "ad".
        field()->setText(field()->text().remove(startOffset, endOffset - startOffset));
    }

    void insertText(int offset, const QString &text) override
    {
        field()->setText(field()->text().insert(offset, text));
    }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // The new text may differ in length: 1 to 3 of "abcd" replaced by "X" gives "aXd".
        field()->setText(field()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit. object() turns null
    // once the field is destroyed, so callers need a live field, which isValid() tells.
    QLineEdit *field() const { return static_cast<QLineEdit *>(object()); }
    bool plain() const { return field()->echoMode() == QLineEdit::Normal; }
    int caret_or(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    // A hidden text gives no pieces.
    bool hidden(int *startOffset, int *endOffset) const
    {
        // On false the offsets are left untouched for the base class to fill in.
        if (plain())
            return false;
        *startOffset = *endOffset = -1;
        return true;
    }
};

} // namespace

QAccessibleInterface *line_edit_accessible(const QString &key, QObject *object)
{
    // Qt tries the object's own class name, then those of its base classes, so subclasses of
    // QLineEdit can arrive here too. Null means not handled, and Qt keeps looking.
    if (key != QLatin1String("QLineEdit"))
        return nullptr;
    auto *field = qobject_cast<QLineEdit *>(object);
    // The spin box reads its field's text through an interface of its own.
    if (!field || field->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    // Made when an assistive tool first asks for the field: from then on
    // Qt's own dialogs' fields too report their focus before their selection.
    report_focus_before_caret(field);
    // Qt's accessibility cache owns the interface and deletes it with the field.
    return new AccessibleLineEdit(field);
}

void install_line_edit_accessibility()
{
    // Qt asks the factory installed last first, so this belongs after the application object is
    // made, which installs the widgets' standard factory. A field that already has an interface
    // keeps it.
    QAccessible::installFactory(line_edit_accessible);
}
