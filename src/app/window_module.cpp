// The window program as a module of its own, loaded by the program on Linux
// when a window is to open (window_program_loader.cpp).
#include "window_program.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const WindowProgram *traduttore_window_program(int version)
{
    return version == WindowProgram::kVersion ? &linked_window_program() : nullptr;
}
