/*
 * Answers from the table linked in, so reason is never written.
 */
#include "window_program.h"

const WindowProgram *window_program(QString *)
{
    return &linked_window_program();
}
