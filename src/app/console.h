#pragma once

#include <QByteArray>
#include <QString>

// Where the program's few lines of text go. On Windows the program has no
// console of its own: the answers to the command line go to the console it
// was started from, or to a message box when there is none; redirected
// streams (a pipe, a file) are written as they are.

// Writes the bytes to standard output unchanged (no CR before LF anywhere)
// and flushes.
void write_standard_output(const QByteArray &bytes);

// The answer to the command line: the help, the version or a refusal.
void show_command_line_answer(const QString &output, const QString &error);

#ifdef Q_OS_WIN
// Flushes the streams and ends the process with `status` at once, running no
// teardown of the program or of its libraries.
[[noreturn]] void end_process_at_once(int status);
#endif
