#pragma once

#include <QString>

// The one id that names the program on the desktop: launcher, icon, AppStream
// data and the Wayland app id.
QString application_id();

// Sets application name, organisation domain, version, desktop file name and
// window icon from that id, so the window manager matches the window to its
// launcher. Call after the application object exists.
void apply_desktop_identity();
