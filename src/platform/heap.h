#pragma once

// What each system's memory allocator is asked (src/platform/<os>/heap.cpp);
// where the allocator gives memory back of its own accord, nothing.

// Once at start, for the whole process: the program's threads allocate little
// and seldom, so they share one arena beside the GUI thread's rather than
// keeping one each whose pages stay after the thread ends; and a freed block
// at the top of an arena goes back to the system above a fixed size, where
// glibc would otherwise raise that size to the largest block freed so far
// (a voice listing's, a translation's).
void configure_heap();

// What is free in every arena goes back to the system now.
void return_freed_heap();
