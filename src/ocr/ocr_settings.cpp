/*
 * Registers this layer's one setting name with the platform's settings.
 */
#include "ocr_settings.h"

#include "platform/settings.h"

void declare_ocr_settings()
{
    declare_settings({QLatin1StringView(kTessdataSetting)});
}
