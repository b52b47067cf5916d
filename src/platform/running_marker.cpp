#include "running_marker.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void mark_program_running()
{
#ifdef Q_OS_WIN
    // Never closed: the system lets go of it when the process ends.
    static const HANDLE marker = CreateMutexW(nullptr, FALSE, kRunningMarkerName);
    Q_UNUSED(marker);
#endif
}
