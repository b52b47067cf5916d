#pragma once

// The setting the picture-reading layer reads (see platform/settings.h): the
// folder of Tesseract's language data, when not the one the build names.
inline constexpr const char *kTessdataSetting = "TRADUTTORE_TESSDATA";

// Declares it, so that the user's configuration file may hold it.
void declare_ocr_settings();
