#include "platform/portable_settings.h"

QString portable_config_path()
{
    // Linux reads no settings file beside the program.
    return {};
}
