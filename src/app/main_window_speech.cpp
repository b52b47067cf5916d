/*
 * Reads the translated text aloud on a thread of its own. speak_translation checks the text, gets
 * a voice from choose_voice and starts the thread, whose signals come back to on_tts_finished or
 * handle_tts_error. The voice dialog fills selected_voices and preferred_voice, which choose_voice
 * reads. The speak button stays disabled from just before the thread starts until one of those two
 * slots enables it.
 */
#include "main_window.h"
#include "message_box.h"
#include "platform/console.h"
#include "speech/tts_manager_dialog.h"
#include "speech/tts_thread.h"
#include "speech/voice_catalog.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The one line of output the program writes; a process without a usable
// standard output just loses it.
void print_text_to_read(const QString &text)
{
    write_standard_output(QStringLiteral("Testo da leggere: %1\n").arg(text).toUtf8());
}

} // namespace

// Lists the installed voices once the window's first frame is on screen, so
// that neither the listing nor the spawning of the speech service delays it.
void MainWindow::list_voices_after_first_frame()
{
    run_after_first_frame([] { VoiceCatalog::instance().refresh_if_stale(); });
}

void MainWindow::open_tts_manager()
{
    auto dialog = std::make_unique<TTSManagerDialog>(this, selected_voices);
    if (dialog->exec() != QDialog::Accepted)
        return;
    selected_voices = dialog->get_selected_voices();
    // A single voice needs no question later; with none or several, the old preference is dropped
    // so that choose_voice warns or asks.
    if (selected_voices.size() == 1)
        preferred_voice = selected_voices.first();
    else
        preferred_voice.reset();
}

std::optional<VoiceInfo> MainWindow::choose_voice()
{
    if (preferred_voice)
        return preferred_voice;
    QStringList labels;
    for (qsizetype i = 0; i < selected_voices.size(); ++i)
        labels.append(QStringLiteral("%1: %2").arg(i).arg(voice_label(selected_voices[i])));
    if (labels.isEmpty()) {
        show_message_box(
            this, QMessageBox::Warning, QStringLiteral("Errore"),
            QStringLiteral("Nessuna voce TTS selezionata. Vai in Menu Aiuto > Gestione voci TTS"));
        return std::nullopt;
    }
    bool ok = false;
    const QString choice =
        QInputDialog::getItem(this, QStringLiteral("Seleziona Sintetizzatore Vocale"),
                              QStringLiteral("Scegli un sintetizzatore:"), labels, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // The number before the first colon is the position in selected_voices, so voices with equal
    // labels stay distinct: "1: Anna: it" gives 1.
    const qsizetype index = choice.section(u':', 0, 0).toLongLong();
    return selected_voices.value(index);
}

void MainWindow::speak_translation()
{
    // The assignment to tts_thread below destroys the previous thread object, so a running one
    // must not get past here.
    if (tts_thread && tts_thread->isRunning())
        return;

    const QString text = output_text->text();
    const int speed = speed_spinbox->value();
    print_text_to_read(text);

    if (text.trimmed().isEmpty()) {
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                         QStringLiteral("Nessun testo tradotto da leggere."));
        return;
    }
    const std::optional<VoiceInfo> voice = choose_voice();
    if (!voice)
        return;

    // Comes after the last early return, since nothing but the thread's two slots enables the
    // button again.
    speak_button->setEnabled(false);
    tts_thread = std::make_unique<TTSThread>(text, voice->id, speed);
    connect(tts_thread.get(), &TTSThread::finished, this, &MainWindow::on_tts_finished);
    connect(tts_thread.get(), &TTSThread::error, this, &MainWindow::handle_tts_error);
    tts_thread->start();
}

void MainWindow::on_tts_finished()
{
    speak_button->setEnabled(true);
}

void MainWindow::handle_tts_error(const QString &error_message)
{
    show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore sintesi vocale"),
                     error_message);
    speak_button->setEnabled(true);
}
