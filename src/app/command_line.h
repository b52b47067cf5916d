#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for.
struct CommandLineOutcome {
    // Set when the program must end without a window: 0 after --help or
    // --version, 2 after an unknown option, an option without its value or an
    // argument after --version.
    std::optional<int> exit_status;
    QString standard_output;
    QString standard_error;
    // Otherwise: the files named on the line, in order (the window loads the
    // first and refuses more than one).
    QStringList files;
};

// Knows the toolkit's own options (-platform, -style, ...) and skips them, so
// that the whole line is judged before the toolkit needs a display.
CommandLineOutcome parse_command_line(const QStringList &arguments);

// Before the application object exists: prints the help, the version or the
// refusal and returns its exit status; nullopt when the window is to open.
std::optional<int> answer_command_line(int argc, char *argv[]);

// Once the application object exists: the files named on the line.
QStringList command_line_files();
