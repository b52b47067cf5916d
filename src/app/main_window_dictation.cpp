/*
 * Runs dictation in a job of its own, from the command to the recognised text. Starting it puts
 * the button into a listening state, and the handlers for the job's text and its error both bring
 * it back to idle. Accepted text goes into the input field and, unless empty, straight on to
 * translation.
 */
#include "main_window.h"
#include "message_box.h"
#include "speech/voice_input_thread.h"
#include "text_limits.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

void MainWindow::start_voice_input()
{
    if (!is_connected()) {
        show_message_box(
            this, QMessageBox::Warning, QStringLiteral("Errore"),
            QStringLiteral("Riconoscimento vocale non disponibile senza connessione internet"));
        return;
    }
    // Also covers the short time after the outcome, while the job releases the microphone.
    if (voice_input_thread && voice_input_thread->isRunning())
        return;

    const QString code =
        lookup_language_code(language_codes, selected_lang_from).value_or(QString());
    // Alt+P still arrives while the button is disabled; the isRunning() test above covers that.
    voice_input_button->setEnabled(false);
    voice_input_button->setText(QStringLiteral("Ascolto..."));

    // Deletes the previous job, if any, which the test above has shown is no longer running.
    voice_input_thread = std::make_unique<VoiceInputThread>(code, selected_lang_from);
    connect(voice_input_thread.get(), &VoiceInputThread::result, this,
            &MainWindow::on_voice_input_ready);
    connect(voice_input_thread.get(), &VoiceInputThread::error, this,
            &MainWindow::on_voice_input_error);
    voice_input_thread->start();
}

// A text exactly at the limit is accepted. size() counts UTF-16 units, so most emoji count as two.
void MainWindow::on_voice_input_ready(const QString &text)
{
    // Refused whole: a cut transcript would be translated as if it were all.
    if (text.size() > kInputTextLimit) {
        show_voice_input_idle();
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                         input_refused_text());
        return;
    }
    input_text->setText(text);
    show_voice_input_idle();
    if (!text.isEmpty())
        translate_text();
}

void MainWindow::on_voice_input_error(const QString &error_message)
{
    show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore riconoscimento vocale"),
                     error_message);
    show_voice_input_idle();
}

void MainWindow::show_voice_input_idle()
{
    voice_input_button->setEnabled(true);
    voice_input_button->setText(QStringLiteral("Parla (Riconoscimento Vocale)"));
}
