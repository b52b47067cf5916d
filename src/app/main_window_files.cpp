#include "main_window.h"

void MainWindow::load_text_from_file() {}

void MainWindow::save_text() {}
