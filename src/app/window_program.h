#pragma once

#include <QString>

// A picture's text as the terminal takes it: the text, or the sentence that
// says why there is none.
struct PictureReading {
    QString text;
    QString problem;
};

// What needs the window's libraries (the toolkit's GUI, the speech layer, the
// picture decoders): the window program, and a picture's text for the
// terminal. The program on Linux keeps it in a module of its own, loaded only
// when needed, so that a translation in the terminal maps none of them.
struct WindowProgram {
    // Changes whenever this table or the types it passes change.
    static constexpr int kVersion = 1;

    // The whole window program (run_program() with no hooks).
    int (*run)(int argc, char *argv[]);
    // The text of the picture at path, read in the catalogue language code.
    PictureReading (*read_picture)(const QString &path, const QString &language_code);
};

// The table, from wherever this build keeps it: linked in, or (the program on
// Linux) the module loaded at the first call. Null with the Italian reason in
// *reason when the module is missing or does not match. Call it from the
// main thread only.
const WindowProgram *window_program(QString *reason);

// The table as linked into this binary (the module and the linked builds).
const WindowProgram &linked_window_program();
