#pragma once

#include <tesseract/capi.h>

// The functions of Tesseract's C interface that the engine calls. On Linux
// the library is loaded at the first recognition rather than at start-up: it
// brings some fifty libraries of its own (libcurl, libarchive, the image
// formats of Leptonica) that a start would otherwise map for nothing.
// Elsewhere it is linked in.
struct TesseractLibrary {
    decltype(&::TessBaseAPICreate) create;
    decltype(&::TessBaseAPIDelete) destroy;
    decltype(&::TessBaseAPIInit2) init;
    decltype(&::TessBaseAPISetVariable) set_variable;
    decltype(&::TessBaseAPISetPageSegMode) set_page_seg_mode;
    decltype(&::TessBaseAPISetImage) set_image;
    decltype(&::TessBaseAPIRecognize) recognize;
    decltype(&::TessBaseAPIAnalyseLayout) analyse_layout;
    decltype(&::TessPageIteratorNext) next_layout;
    decltype(&::TessPageIteratorDelete) delete_layout;
    decltype(&::TessBaseAPIGetIterator) get_iterator;
    decltype(&::TessResultIteratorGetPageIteratorConst) page_iterator;
    decltype(&::TessPageIteratorBoundingBox) bounding_box;
    decltype(&::TessPageIteratorIsAtBeginningOf) is_at_beginning_of;
    decltype(&::TessResultIteratorGetUTF8Text) iterator_text;
    decltype(&::TessResultIteratorNext) next;
    decltype(&::TessResultIteratorDelete) delete_iterator;
    decltype(&::TessDeleteText) delete_text;
    decltype(&::TessBaseAPIDetectOrientationScript) detect_orientation_script;
};

// The functions, or null when the library can't be loaded. Thread-safe; one
// attempt per process.
const TesseractLibrary *tesseract_library();
