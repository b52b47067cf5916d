#include "modal.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

ModalAnswer::ModalAnswer(Handler handler, int timeout_ms)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    auto state = m_state;
    auto remaining = std::make_shared<int>(timeout_ms / 10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, handler, remaining] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (--*remaining <= 0)
                timer->deleteLater();
            return;
        }
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> guarded(modal);
        state->ran = true;
        handler(modal);
        if (guarded && guarded->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(guarded.data()))
                dialog->reject();
            else
                guarded->close();
        }
    });
    timer->start();
}

std::shared_ptr<BoxSeen> answer_message_box(QMessageBox::StandardButton button,
                                            std::function<void()> while_open)
{
    auto seen = std::make_shared<BoxSeen>();
    ModalAnswer answer([seen, button, while_open](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box)
            return;
        seen->seen = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        if (while_open)
            while_open();
        if (QAbstractButton *b = box->button(button))
            b->click();
    });
    return seen;
}

void press_dialog_button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    if (auto *box = dialog->findChild<QDialogButtonBox *>()) {
        if (QAbstractButton *b = box->button(which))
            b->click();
    }
}
