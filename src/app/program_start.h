#pragma once

// What main() runs: the command line's answers and the translation in a
// terminal with the program's own libraries alone, and for a window the window
// program (window_program.h), whose libraries are only then loaded.
int start_program(int argc, char *argv[]);
