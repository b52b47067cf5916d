#pragma once

#include "platform/services.h"

// The composition root: the real implementations behind every service,
// configured from the environment. main() installs them.
Services real_services();
