#include "main_window.h"

void MainWindow::open_tts_manager() {}

void MainWindow::speak_translation() {}

void MainWindow::on_tts_finished() {}

void MainWindow::handle_tts_error(const QString &error_message)
{
    Q_UNUSED(error_message);
}
