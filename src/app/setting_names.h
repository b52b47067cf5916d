#pragma once

// Declares the setting names of every layer, before the configuration file
// is first read, so that the file may hold any of them without one being
// taken as unknown. Only the names: no service's library is needed.
void declare_every_setting();
