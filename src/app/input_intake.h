#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QWidget;

// What reaches the input field other than by typing and "Carica file": a
// picture pasted into the field (Ctrl+V or its menu's "Incolla") while the
// clipboard holds a picture and no text, and a picture or text file dropped
// on the window or the field. Text pastes and text drops stay the field's own.
class InputIntake final : public QObject {
public:
    InputIntake(QWidget *window, QLineEdit *field, std::function<void(const QImage &)> on_picture,
                std::function<void(const QString &)> on_file);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool paste_picture();
    bool show_field_menu(const QPoint &global_position);

    QWidget *m_window;
    QLineEdit *m_field;
    std::function<void(const QImage &)> m_on_picture;
    std::function<void(const QString &)> m_on_file;
};

// The clipboard's picture when it holds one and no text, else a null image.
QImage clipboard_picture_without_text();

// The "Incolla" of a line edit's standard menu.
QAction *field_paste_action(const QMenu *menu);

// The one local file a drop brings that the window takes (a picture or a
// .txt), else an empty path.
QString dropped_file(const QMimeData *mime);
