#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A translation asked for on the command line (--to), made without a window.
struct TerminalRequest {
    QString from; // a catalogue code, or kDetectSourceLanguage
    QString to;   // a catalogue code
    // Where the text comes from: the words on the line, joined by blanks; else
    // the text file, or the picture whose text is read (both in `file`); else
    // standard input.
    enum class Source { Words, File, Image, StandardInput };
    Source source = Source::StandardInput;
    QStringList words;
    QString file;
};

// What the command line asks for.
struct CommandLineOutcome {
    // Set when the program must end without a window: 0 after --help,
    // --version or --list-languages, 2 after an unknown option, an option
    // without its value, an unknown language or an argument after --version.
    std::optional<int> exit_status;
    QString standard_output;
    QString standard_error;
    // Otherwise a translation in the terminal, when asked for;
    std::optional<TerminalRequest> terminal;
    // else the files named on the line, in order (the window loads the first
    // and refuses more than one).
    QStringList files;
};

// Knows the toolkit's own options (-platform, -style, ...) and skips them, so
// that the whole line is judged before the toolkit needs a display.
CommandLineOutcome parse_command_line(const QStringList &arguments);

// Once the application object exists: the files named on the line.
QStringList command_line_files();
