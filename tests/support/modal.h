#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers the modal dialogs that the code under test opens while this object
// lives, and no others: create it before the action that opens a dialog. A
// timer waits for each new modal widget and hands it to the handler, which
// reads it and closes it; one the handler left open is rejected so no test
// hangs.
class ModalAnswer {
public:
    using Handler = std::function<void(QWidget *)>;

    explicit ModalAnswer(Handler handler);
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool ran() const { return m_count > 0; }
    int count() const { return m_count; }

private:
    void poll();

    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_count = 0;
};

// Answers message boxes by pressing button and records the last one seen.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button = QMessageBox::Ok,
                       std::function<void()> while_open = {});

    bool seen = false;
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown_as_markup = false; // the text rendered as rich text, not as written

private:
    ModalAnswer m_answer;
};

inline std::unique_ptr<BoxAnswer>
answer_message_box(QMessageBox::StandardButton button = QMessageBox::Ok,
                   std::function<void()> while_open = {})
{
    return std::make_unique<BoxAnswer>(button, std::move(while_open));
}

// Presses one of a dialog's button-box buttons.
void press_dialog_button(QWidget *dialog, QDialogButtonBox::StandardButton which);
