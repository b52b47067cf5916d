#pragma once

#include <QString>
#include <set>
#include <string>

// What the start-up stamps and the program's start ask of the system about
// this process (src/platform/<os>/process_facts.cpp).

// The folder of the running program, from the system rather than argv[0],
// before any application object exists; empty when the system cannot tell.
QString program_folder();

// The clock that counts from boot, in ns; -1 where there is none.
long long boot_clock_ns();

// When the process began on that clock; -1 where the system cannot tell.
long long process_start_boot_ns();

// The shared libraries mapped now, apart from Qt's plug-ins (named from
// their "plugins/" folder on).
struct LoadedModules {
    bool known = false;
    std::set<std::string> libraries;
    std::set<std::string> plugins;
};
LoadedModules loaded_modules();
