#pragma once

// Hands the heap a finished job freed back to the system, a moment later and
// on a thread of its own: by then the window has taken the job's result, and
// what the GUI thread freed on the way goes back too. A job of any size then
// leaves the process no bigger than it found it, but for what it keeps.
// libcurl, when no request holds it, is unloaded then too. Thread-safe; a
// call while one is pending moves it later.
void hand_back_memory_soon();
