#include "line_edit_focus.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

bool selects_on_focus(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

class FocusBeforeCaret : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !QAccessible::isActive())
            return false;
        const auto *focus = static_cast<QFocusEvent *>(event);
        if (!selects_on_focus(focus->reason()))
            return false;
        auto *field = static_cast<QLineEdit *>(watched);
        // Qt reports the focus once this event has been handled; the field
        // takes it without selecting and selects on the next turn of the loop.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &plain);
        if (!field->hasSelectedText() && field->inputMask().isEmpty()) {
            QTimer::singleShot(0, field, [field = QPointer<QLineEdit>(field)] {
                if (field && field->hasFocus() && !field->hasSelectedText())
                    field->selectAll();
            });
        }
        return true;
    }
};

} // namespace

void report_focus_before_caret(QLineEdit *field)
{
    field->installEventFilter(new FocusBeforeCaret(field));
}
