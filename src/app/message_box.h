#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal box with one OK button. Its text is always plain text: service
// messages, file names and paths are shown as they are, never as markup.
void show_message_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text);
