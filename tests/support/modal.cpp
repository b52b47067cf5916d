/*
 * Closes modal dialogs from a timer, which keeps firing inside the event loop that a dialog's
 * exec() runs while the test itself is blocked. ModalAnswer finds the dialog and passes it to a
 * handler; BoxAnswer is such a handler for message boxes, which notes what the box shows before it
 * clicks a button.
 */
#include "modal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

ModalAnswer::ModalAnswer(Handler handler)
    : m_handler(std::move(handler))
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    m_timer.start();
}

void ModalAnswer::poll()
{
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last)
        return;
    // Set before the handler runs: a handler that spins the event loop lets the timer fire again,
    // and the same dialog would otherwise be handled twice.
    m_last = modal;
    ++m_count;
    m_handler(modal);
    // The handler may have deleted the dialog, in which case the QPointer is null by now.
    if (modal && modal->isVisible()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal.data()))
            dialog->reject();
        else
            modal->close();
    }
}

namespace {

bool rendered_as_markup(const QMessageBox *box)
{
    const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return false;
    // With AutoText, QLabel itself decides from the text, so the same test is applied here.
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

} // namespace

BoxAnswer::BoxAnswer(QMessageBox::StandardButton button, std::function<void()> while_open)
    : m_answer([this, button, while_open](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return;
        seen = true;
        ++count;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shown_as_markup = rendered_as_markup(box);
        if (while_open)
            while_open();
        if (QAbstractButton *b = box->button(button))
            b->click();
    })
{
}

void press_dialog_button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    if (auto *box = dialog->findChild<QDialogButtonBox *>()) {
        if (QAbstractButton *b = box->button(which))
            b->click();
    }
}
