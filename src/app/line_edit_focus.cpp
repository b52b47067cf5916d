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

bool deselects_on_leaving(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

class FocusBeforeCaret : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) ||
            !QAccessible::isActive())
            return false;
        const auto *focus = static_cast<QFocusEvent *>(event);
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusOut)
            return deselects_on_leaving(focus->reason()) && deselect_later(field);
        if (!selects_on_focus(focus->reason()))
            return false;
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

    // Leaving, the field drops its selection before the next control reports
    // the focus: a screen reader says "unselected" before that
    // control's name. The field drops it on the next turn of the loop.
    static bool deselect_later(QLineEdit *field)
    {
        // The one reason for which the field keeps its selection.
        QFocusEvent keeping(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(field, &keeping);
        if (field->hasSelectedText()) {
            QTimer::singleShot(0, field, [field = QPointer<QLineEdit>(field)] {
                if (field && !field->hasFocus())
                    field->deselect();
            });
        }
        return true;
    }
};

} // namespace

void report_focus_before_caret(QLineEdit *field)
{
    static const QString kName = QStringLiteral("focus_before_caret");
    if (field->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new FocusBeforeCaret(field);
    filter->setObjectName(kName);
    field->installEventFilter(filter);
}
