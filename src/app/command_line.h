#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the program's own options ask for.
struct CommandLineOutcome {
    // Set when the program must end without a window: 0 after --help or
    // --version, 2 after an unknown option or an argument.
    std::optional<int> exit_status;
    QString standard_output;
    QString standard_error;
};

// --help and --version win over anything else on the line, so that they can
// be answered before the toolkit has taken out its own options.
CommandLineOutcome parse_command_line(const QStringList &arguments);

// Before the application object exists, so that no display is needed: prints
// the help or the version and returns 0 if one was asked for.
std::optional<int> answer_help_or_version(int argc, char *argv[]);

// Once QApplication has removed the toolkit's options (-platform, -style,
// ...): reports anything left over and returns 2.
std::optional<int> refuse_unknown_arguments();
