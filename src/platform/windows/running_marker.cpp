#include "platform/running_marker.h"

#include <QtGlobal>
#include <windows.h>

void mark_program_running()
{
    // Never closed: the system lets go of it when the process ends.
    static const HANDLE marker = CreateMutexW(nullptr, FALSE, kRunningMarkerName);
    Q_UNUSED(marker);
}
