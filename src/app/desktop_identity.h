#pragma once

#include <QString>

// The one id that names the program on the desktop: launcher, icon, AppStream
// data and the Wayland app id.
QString application_id();

// Sets application name, organisation domain, version and desktop file name
// from that id, so the window manager matches the window to its launcher.
// Call after the application object exists.
void apply_desktop_identity();

// Sets the windows' icon: the theme's where the program is installed, else
// the copy built into the program. Reading it (the theme's index, the
// images) takes milliseconds the first frame need not wait for.
void apply_window_icon();
