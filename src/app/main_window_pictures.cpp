/*
 * Runs the reading of a picture's text as a background job and puts the outcome into the input
 * field. One job runs at a time; its signals lead to a handler for text or for an error, and each
 * handler gives the load button back when it ends.
 */
#include "main_window.h"
#include "message_box.h"
#include "ocr/ocr_thread.h"
#include "text_limits.h"

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

bool MainWindow::reading_picture() const
{
    // The finished job's object stays in place until the next picture, so a non-null pointer alone
    // does not mean work is under way.
    return ocr_thread && ocr_thread->isRunning();
}

void MainWindow::read_picture_into_input(const QString &path, const QImage &picture)
{
    // Replacing ocr_thread below deletes the old object, and Qt aborts the program if a QThread is
    // destroyed while running.
    if (reading_picture())
        return;
    const QString code =
        lookup_language_code(language_codes, selected_lang_from).value_or(QString());
    // progress_bar starts out null, so the bar is asked for before it is connected below.
    shown_progress_bar()->setValue(0);
    load_file_button->setEnabled(false);
    load_file_button->setText(QStringLiteral("Lettura dell'immagine..."));

    ocr_thread = std::make_unique<OcrThread>(path, picture, code, selected_lang_from);
    connect(ocr_thread.get(), &OcrThread::progress, progress_bar, &QProgressBar::setValue);
    connect(ocr_thread.get(), &OcrThread::result, this, &MainWindow::on_picture_text_ready);
    connect(ocr_thread.get(), &OcrThread::error, this, &MainWindow::on_picture_error);
    ocr_thread->start();
}

void MainWindow::on_picture_text_ready(const QString &text)
{
    // Each way out of this handler must restore the button, or it would stay disabled.
    if (text.isEmpty()) {
        show_message_box(this, QMessageBox::Information, QStringLiteral("Riconoscimento del testo"),
                         QStringLiteral("Nessun testo riconosciuto nell'immagine."));
        show_picture_reading_idle();
        return;
    }
    // Refused whole, as a file is: a cut text would be translated as if it were all.
    if (text.size() > kInputTextLimit) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"),
                         QStringLiteral("Il testo riconosciuto nell'immagine contiene ") +
                             format_count(text.size()) +
                             QStringLiteral(" caratteri, ma il campo di testo ne accetta al "
                                            "massimo ") +
                             format_count(kInputTextLimit) +
                             QStringLiteral(": il testo non è stato caricato."));
        show_picture_reading_idle();
        return;
    }
    input_text->setText(text);
    progress_bar->setValue(100);
    show_picture_reading_idle();
}

void MainWindow::on_picture_error(const QString &error_message)
{
    show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"), error_message);
    show_picture_reading_idle();
}

void MainWindow::show_picture_reading_idle()
{
    load_file_button->setEnabled(true);
    load_file_button->setText(QStringLiteral("Carica file"));
}
