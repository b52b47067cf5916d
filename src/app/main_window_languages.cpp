/*
 * Keeps the two selected languages and the controls that show them in step. A selection is a name
 * out of language_names, changed through a modal list or by a swap, and each change here is
 * followed by the show function for its side.
 */
#include "main_window.h"

#include <QInputDialog>
#include <QPushButton>

namespace {

// The chooser always opens on the first entry, whatever is selected now.
std::optional<QString> choose_language(QWidget *parent, const QString &title,
                                       const QStringList &names)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent, title, QStringLiteral("Lingua:"), names, 0, false, &ok);
    // Only ok tells a cancel apart: getItem then still returns the entry it opened on, which would
    // silently select the first language.
    if (!ok)
        return std::nullopt;
    return chosen;
}

} // namespace

void MainWindow::show_lang_from(const QString &lang)
{
    lang_from_combo->setText(QStringLiteral("Lingua di origine: ") + lang);
    // An explicit accessible name takes the place of the visible text for screen readers, so both
    // must change together.
    lang_from_combo->setAccessibleName(
        QStringLiteral("Seleziona la lingua di origine, attualmente ") + lang);
}

void MainWindow::show_lang_to(const QString &lang)
{
    lang_to_combo->setText(QStringLiteral("Lingua di destinazione: ") + lang);
    lang_to_combo->setAccessibleName(
        QStringLiteral("Seleziona la lingua di destinazione, attualmente ") + lang);
}

void MainWindow::select_lang_from()
{
    if (const auto lang =
            choose_language(this, QStringLiteral("Seleziona lingua di origine"), language_names)) {
        selected_lang_from = *lang;
        show_lang_from(selected_lang_from);
    }
}

void MainWindow::select_lang_to()
{
    if (const auto lang = choose_language(this, QStringLiteral("Seleziona lingua di destinazione"),
                                          language_names)) {
        selected_lang_to = *lang;
        show_lang_to(selected_lang_to);
    }
}

void MainWindow::swap_languages()
{
    std::swap(selected_lang_from, selected_lang_to);
    show_lang_from(selected_lang_from);
    show_lang_to(selected_lang_to);
}
