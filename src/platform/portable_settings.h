#pragma once

#include <QString>

// On Windows: traduttore.conf in the program's own folder, which a portable
// copy reads instead of the one in %APPDATA% when it is there. Elsewhere
// empty: an installed program's folder is no place for the user's keys.
QString portable_config_path();
