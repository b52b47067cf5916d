#pragma once

#include <optional>

// Before the application object exists: prints the help, the version or the
// refusal, or makes the translation asked for, and returns the exit status;
// nullopt when the window is to open.
std::optional<int> answer_command_line(int argc, char *argv[]);

// Translates what the command line asks for (--to ...) without a window: the
// text from the arguments, a file or standard input; the translation alone on
// standard output, followed by one line end; every problem on standard error.
// Returns the exit status: 0 translated, 1 not translated, 2 a wrong command
// line; Ctrl+C ends the process with kInterruptedStatus.
int translate_in_terminal(int argc, char *argv[]);

inline constexpr int kInterruptedStatus = 130;
