#pragma once

#include "ocr_engine.h"
#include "ocr_settings.h"

#include <QString>
#include <memory>

// Where the language data is read from: TRADUTTORE_TESSDATA, else
// Tesseract's own TESSDATA_PREFIX, else the build's folder (the system's
// on Linux, "tessdata" beside the program on Windows).
QString tessdata_dir();

// The one place that chooses the recognition engine: Tesseract over
// tessdata_dir(), a new one for each job.
std::unique_ptr<OcrEngine> make_ocr_engine();
