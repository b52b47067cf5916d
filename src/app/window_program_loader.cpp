#include "platform/process_facts.h"
#include "window_program.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

using Entry = const WindowProgram *(*)(int);

// Beside the program (the build folder), or where it is installed; both
// relative to the program itself, never to the working folder.
QStringList window_module_folders()
{
    const QString program_dir = program_folder();
    if (program_dir.isEmpty())
        return {};
    return {QDir::cleanPath(program_dir + u'/' + QStringLiteral(TRADUTTORE_WINDOW_MODULE_RELDIR)),
            program_dir};
}

const WindowProgram *load_window_program(QString *reason)
{
    for (const QString &folder : window_module_folders()) {
        const QString path = folder + u'/' + QStringLiteral(TRADUTTORE_WINDOW_MODULE_FILE);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the window lives until the process ends.
        QLibrary library(path);
        if (!library.load()) {
            *reason = library.errorString();
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve("traduttore_window_program"));
        if (!entry) {
            *reason = library.errorString();
            continue;
        }
        if (const WindowProgram *table = entry(WindowProgram::kVersion))
            return table;
        *reason = QStringLiteral("%1 è di un'altra versione del programma").arg(path);
    }
    if (reason->isEmpty())
        *reason =
            QStringLiteral("%1 non trovato").arg(QStringLiteral(TRADUTTORE_WINDOW_MODULE_FILE));
    return nullptr;
}

} // namespace

const WindowProgram *window_program(QString *reason)
{
    // One attempt per process: a missing module stays missing.
    static QString failure;
    static const WindowProgram *const loaded = load_window_program(&failure);
    if (!loaded && reason)
        *reason = failure;
    return loaded;
}
