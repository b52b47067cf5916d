#pragma once

#include <set>
#include <string>

// The resident pages of loaded libraries (src/platform/<os>/library_pages.cpp),
// for those that stay mapped after the code that brought them has gone.

// The shared objects loaded now, by the names the loader gives them; none
// where the system has no such list.
std::set<std::string> loaded_objects();

// Those of these objects still loaded give back the resident pages of their
// code and constants: never written, they come back from the file when next
// touched, but meanwhile leave the process's memory. Pages the loader wrote
// (relocations) or anything else did stay. Safe while other threads run, but
// the next use of the objects pays the faults.
void return_unwritten_pages(const std::set<std::string> &objects);
