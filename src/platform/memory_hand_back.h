#pragma once

// Hands the heap a finished job freed back to the system, a moment later and
// on a thread of its own: by then the window has taken the job's result, and
// what the GUI thread freed on the way goes back too. A job of any size then
// leaves the process no bigger than it found it, but for what it keeps.
// Thread-safe; a call while one is pending moves it later.
void hand_back_memory_soon();

// Something that can let go of memory of its own (libcurl, when no request
// holds it, is unloaded) is asked to at every hand-back, on its thread and
// before the heap goes back. Registering the same function again changes
// nothing.
void let_go_at_hand_back(void (*let_go)());
