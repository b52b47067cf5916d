/*
 * Translates the input text on a background thread and shows the outcome in the window.
 * translate_text starts the thread, whose progress goes straight to the bar, its result to
 * display_translation and its errors to handle_error. The translate button is disabled before the
 * thread starts, and both of those slots end with it enabled again.
 */
#include "main_window.h"
#include "message_box.h"
#include "text_limits.h"
#include "translation/translation_thread.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

void MainWindow::translate_text()
{
    // Replacing translation_thread below destroys the old object, which must have stopped by then.
    if (translation_thread && translation_thread->isRunning())
        return;

    const QString text = input_text->text();
    // A language with no code becomes an empty string, handed on to the thread as it is.
    const QString from =
        lookup_language_code(language_codes, selected_lang_from).value_or(QString());
    const QString to = lookup_language_code(language_codes, selected_lang_to).value_or(QString());

    if (text.trimmed().isEmpty()) {
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                         QStringLiteral("Inserisci un testo da tradurre."));
        return;
    }

    // Creates the bar if needed: the connection below and display_translation use progress_bar
    // directly and need it non-null.
    shown_progress_bar()->setValue(0);
    translate_button->setEnabled(false);

    translation_thread = std::make_unique<TranslationThread>(text, from, to);
    connect(translation_thread.get(), &TranslationThread::progress, progress_bar,
            &QProgressBar::setValue);
    connect(translation_thread.get(), &TranslationThread::result, this,
            &MainWindow::display_translation);
    connect(translation_thread.get(), &TranslationThread::error, this, &MainWindow::handle_error);
    translation_thread->start();
}

QProgressBar *MainWindow::shown_progress_bar()
{
    if (!progress_bar) {
        progress_bar = new QProgressBar(this);
        progress_bar->setObjectName(QStringLiteral("progress_bar"));
        m_main_layout->addWidget(progress_bar);
    }
    return progress_bar;
}

void MainWindow::display_translation(const QString &translation)
{
    // Shown whole or not at all: a cut translation would be read and saved cut.
    if (translation.size() > kOutputTextLimit) {
        // handle_error also enables the button again; output_text keeps what it held before.
        handle_error(QStringLiteral("Errore di traduzione: la traduzione contiene ") +
                     format_count(translation.size()) + QStringLiteral(" caratteri, più dei ") +
                     format_count(kOutputTextLimit) +
                     QStringLiteral(" che il campo del testo tradotto può mostrare."));
        return;
    }
    output_text->setText(translation);
    progress_bar->setValue(100);
    translate_button->setEnabled(true);
}

void MainWindow::handle_error(const QString &error_message)
{
    show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore di traduzione"),
                     error_message);
    translate_button->setEnabled(true);
}
