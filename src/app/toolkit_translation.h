#pragma once

class QCoreApplication;

// Installs Qt's own Italian texts (standard buttons, file chooser, prompts)
// for the program's Italian interface. Returns false when the catalogue is
// missing; Qt's texts then stay English.
bool install_toolkit_translation(QCoreApplication &app);
