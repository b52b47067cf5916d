#include "program_start.h"

#include "command_line.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/private_descriptors.h"
#include "platform/settings.h"
#include "terminal_translation.h"
#include "window_program.h"

#include <QFile>
#include <QStringList>

namespace {

bool opens_window(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLineOutcome outcome = parse_command_line(arguments);
    return !outcome.exit_status && !outcome.terminal;
}

} // namespace

int start_program(int argc, char *argv[])
{
    // The window program does all of this itself, with its own copies of the
    // settings where it is a module: the keys stay in the environment for it.
    if (opens_window(argc, argv)) {
        QString reason;
        if (const WindowProgram *window = window_program(&reason))
            return window->run(argc, argv);
        write_error_text(QStringLiteral("traduttore: impossibile aprire la finestra: manca una "
                                        "parte del programma (%1).\n")
                             .arg(reason));
        return 1;
    }
    configure_heap();
    // Before anything can start a child process that would inherit them.
    take_keys_from_environment();
    close_descriptors_on_exec();
    return answer_command_line(argc, argv).value_or(0);
}
