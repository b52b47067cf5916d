/*
 * Has the translation, speech and OCR layers each declare their own settings.
 */
#include "setting_names.h"

#include "ocr/ocr_settings.h"
#include "speech/speech_settings.h"
#include "translation/translation_settings.h"

void declare_every_setting()
{
    declare_translation_settings();
    declare_speech_settings();
    declare_ocr_settings();
}
