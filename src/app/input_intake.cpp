/*
 * Feeds the program's input from pasted pictures and dropped files through one event filter set on
 * both the window and its line edit. Paste keys and context menus are looked at on the field
 * alone, drags and drops on either. The filter answers true only when it took the event; otherwise
 * the event goes on, and the field handles text as usual. Pictures reach their callback at once,
 * file paths on a later turn of the event loop.
 */
#include "input_intake.h"

#include "ocr/picture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

QImage clipboard_picture_without_text()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage() || !mime->text().isEmpty())
        return QImage();
    // Data that cannot be turned into an image gives a null one, which the callers treat as no
    // picture.
    return qvariant_cast<QImage>(mime->imageData());
}

QAction *field_paste_action(const QMenu *menu)
{
    // Known by its text alone, in the language of Qt's own texts, with or
    // without its key after a tab.
    const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction *action : menu->actions()) {
        // Matching up to the tab accepts "&Paste" followed by its key, but not a longer entry that
        // merely begins with the same word.
        if (action->text() == paste || action->text().startsWith(paste + u'\t'))
            return action;
    }
    return nullptr;
}

QString dropped_file(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    // Goes by the name, not the content: NOTES.TXT passes, while the suffix of notes.txt.gz is gz.
    if (has_picture_suffix(path) ||
        QFileInfo(path).suffix().compare(QLatin1StringView("txt"), Qt::CaseInsensitive) == 0)
        return path;
    return QString();
}

InputIntake::InputIntake(QWidget *window, QLineEdit *field,
                         std::function<void(const QImage &)> on_picture,
                         std::function<void(const QString &)> on_file)
    : QObject(window)
    , m_window(window)
    , m_field(field)
    , m_on_picture(std::move(on_picture))
    , m_on_file(std::move(on_file))
{
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(this);
    // The line edit accepts drops itself, so a drag over it goes to the field before the window.
    m_field->installEventFilter(this);
}

bool InputIntake::paste_picture()
{
    const QImage picture = clipboard_picture_without_text();
    if (picture.isNull())
        return false;
    m_on_picture(picture);
    return true;
}

bool InputIntake::show_field_menu(const QPoint &global_position)
{
    if (clipboard_picture_without_text().isNull())
        return false;
    // The field's own menu, whose "Incolla" the field keeps disabled without text.
    QMenu *menu = m_field->createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu must delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *paste = field_paste_action(menu)) {
        // Removes the field's own text paste, so that choosing the entry runs paste_picture()
        // instead.
        paste->disconnect();
        paste->setEnabled(!m_field->isReadOnly());
        connect(paste, &QAction::triggered, this, [this] { paste_picture(); });
    }
    menu->popup(global_position);
    return true;
}

bool InputIntake::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_field && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return paste_picture();
        break;
    case QEvent::ContextMenu:
        if (watched == m_field)
            return show_field_menu(static_cast<QContextMenuEvent *>(event)->globalPos());
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events derive from QDropEvent, so one cast serves both.
        auto *drag = static_cast<QDropEvent *>(event);
        if (dropped_file(drag->mimeData()).isEmpty())
            break; // the field's own text drops, or nothing
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // The queued call below keeps its own copy of the path, since the drop's data may be gone
        // when it runs.
        const QString path = dropped_file(drop->mimeData());
        if (path.isEmpty())
            break;
        drop->acceptProposedAction();
        // After the drop has ended: loading may show a box, with its own loop.
        QMetaObject::invokeMethod(
            this, [this, path] { m_on_file(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
