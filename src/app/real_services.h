#pragma once

#include "services.h"

// The composition root: the real implementations behind every service, as
// each layer's factory chooses them, configured from the settings. Declares
// every layer's settings. main() installs them.
Services real_services();
