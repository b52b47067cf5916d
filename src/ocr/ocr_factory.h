#pragma once

#include "ocr_engine.h"

#include <QString>
#include <memory>

// The setting the picture-reading layer reads (see platform/settings.h): the
// folder of Tesseract's language data, when not the one the build names.
inline constexpr const char *kTessdataSetting = "TRADUTTORE_TESSDATA";

// Declares it, so that the user's configuration file may hold it.
void declare_ocr_settings();

// Where the language data is read from: TRADUTTORE_TESSDATA, else
// Tesseract's own TESSDATA_PREFIX, else the build's folder (the system's
// on Linux, "tessdata" beside the program on Windows).
QString tessdata_dir();

// The one place that chooses the recognition engine: Tesseract over
// tessdata_dir(), a new one for each job.
std::unique_ptr<OcrEngine> make_ocr_engine();
