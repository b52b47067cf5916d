#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Gives every line edit of the program (the spin box's own field aside) an
// accessible interface that reports its text as one attribute run over the
// whole text. Qt 6.4's own interface reports every run as empty, and a
// screen reader that splits the text by those runs then reads it one
// character short. Everything else answers as Qt's own interface does.
// Call once the QApplication exists, so that it is asked before Qt's own.
void install_line_edit_accessibility();

// The factory that install_line_edit_accessibility() installs (a
// QAccessible::InterfaceFactory): the interface for a QLineEdit, else none.
QAccessibleInterface *line_edit_accessible(const QString &key, QObject *object);
