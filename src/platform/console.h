#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where the program's few lines of text go. On Windows the program has no
// console of its own: the answers to the command line go to the console it
// was started from, or to a message box when there is none; redirected
// streams (a pipe, a file) are written as they are.

// Writes the bytes to standard output unchanged (no CR before LF anywhere)
// and flushes.
void write_standard_output(const QByteArray &bytes);

// The answer to the command line: the help, the version or a refusal.
void show_command_line_answer(const QString &output, const QString &error);

// The translation in a terminal: text to standard output or standard error
// as the console shows it (UTF-16 to a Windows console) or as UTF-8 bytes to
// anything else, whole. false when standard output could not take it all.
bool write_output_text(const QString &text);
void write_error_text(const QString &text);
bool standard_error_is_terminal();

// Standard input read to its end as UTF-8 (a Windows console read as what it
// shows), but never more than max_bytes + 1 bytes of it; nullopt when it
// could not be read.
std::optional<QByteArray> read_standard_input(qint64 max_bytes);

// From now on Ctrl+C ends the process within moments with `status`, never
// while write_output_text() is writing, and after a line end on standard
// error when that is a terminal (a progress line may stand there).
void end_on_interrupt(int status);

// Flushes the streams and ends the process with `status` at once, running no
// teardown of the program or of its libraries.
[[noreturn]] void end_process_at_once(int status);
