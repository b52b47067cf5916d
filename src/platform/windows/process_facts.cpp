/*
 * Finds the running program's folder and gives fixed answers for the start-up measurements.
 */
#include "platform/process_facts.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>
#include <windows.h>

QString program_folder()
{
    wchar_t path[32768];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (n == 0 || n >= std::size(path))
        return {};
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(n))))
        .absolutePath();
}

// The start-up stamps are measured on Linux only.

long long boot_clock_ns()
{
    // Negative makes startup_stamp() print ms=-1.0.
    return -1;
}

long long process_start_boot_ns()
{
    return -1;
}

LoadedModules loaded_modules()
{
    return {};
}
