#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers modal dialogs opened by the code under test. Call before the action
// that opens the dialog: a timer waits for the next modal widget, hands it to
// the handler (which reads it and closes it) and records that it ran. A modal
// that never shows leaves ran() false; one the handler left open is rejected
// so no test hangs.
class ModalAnswer {
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalAnswer(Handler handler, int timeout_ms = 10000);
    bool ran() const { return m_state->ran; }

private:
    struct State {
        bool ran = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// What a message box showed; filled when it was answered.
struct BoxSeen {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the next message box by pressing button, and records what it showed.
std::shared_ptr<BoxSeen> answer_message_box(QMessageBox::StandardButton button = QMessageBox::Ok,
                                            std::function<void()> while_open = {});

// Presses a dialog's button box button of the given role-bearing standard button.
void press_dialog_button(QWidget *dialog, QDialogButtonBox::StandardButton which);
