#include "main_window.h"

void MainWindow::start_voice_input() {}

void MainWindow::on_voice_input_ready(const QString &text)
{
    Q_UNUSED(text);
}

void MainWindow::on_voice_input_error(const QString &error_message)
{
    Q_UNUSED(error_message);
}

void MainWindow::show_voice_input_idle() {}
