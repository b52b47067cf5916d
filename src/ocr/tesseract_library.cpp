/*
 * Gives the OCR engine one table of pointers to Tesseract's C functions, so that its code is the
 * same however the library is reached. With TRADUTTORE_LOAD_TESSERACT the functions are looked up
 * by name in a library loaded at run time, and the table may be missing; otherwise they are linked
 * in and the table is always there. Either way it is set up at the first request and shared by all
 * callers until the program ends.
 */
#include "tesseract_library.h"

#ifdef TRADUTTORE_LOAD_TESSERACT

#include <QLibrary>
#include <mutex>

namespace {

template <typename F> bool resolve(QLibrary &library, const char *name, F &function)
{
    // The cast takes its type from the field passed in, so the compiler cannot tell whether the
    // named function really has that signature: name and field must be paired by hand.
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

const TesseractLibrary *load()
{
    // The run-time library's own name; never unloaded.
    QLibrary library(QStringLiteral("tesseract"), 5);
    if (!library.load())
        return nullptr;
    // Static because its address is handed out and outlives this call.
    static TesseractLibrary functions;
    TesseractLibrary &f = functions;
    // The chain stops at the first name not found, leaving the later fields unset; such a partly
    // filled table is never returned, as one missing function gives null for the whole.
    const bool all =
        resolve(library, "TessBaseAPICreate", f.create) &&
        resolve(library, "TessBaseAPIDelete", f.destroy) &&
        resolve(library, "TessBaseAPIInit2", f.init) &&
        resolve(library, "TessBaseAPISetVariable", f.set_variable) &&
        resolve(library, "TessBaseAPISetPageSegMode", f.set_page_seg_mode) &&
        resolve(library, "TessBaseAPISetImage", f.set_image) &&
        resolve(library, "TessBaseAPIRecognize", f.recognize) &&
        resolve(library, "TessBaseAPIAnalyseLayout", f.analyse_layout) &&
        resolve(library, "TessPageIteratorNext", f.next_layout) &&
        resolve(library, "TessPageIteratorDelete", f.delete_layout) &&
        resolve(library, "TessBaseAPIGetIterator", f.get_iterator) &&
        resolve(library, "TessResultIteratorGetPageIteratorConst", f.page_iterator) &&
        resolve(library, "TessPageIteratorBoundingBox", f.bounding_box) &&
        resolve(library, "TessPageIteratorIsAtBeginningOf", f.is_at_beginning_of) &&
        resolve(library, "TessResultIteratorGetUTF8Text", f.iterator_text) &&
        resolve(library, "TessResultIteratorNext", f.next) &&
        resolve(library, "TessResultIteratorDelete", f.delete_iterator) &&
        resolve(library, "TessDeleteText", f.delete_text) &&
        resolve(library, "TessBaseAPIDetectOrientationScript", f.detect_orientation_script);
    return all ? &functions : nullptr;
}

} // namespace

const TesseractLibrary *tesseract_library()
{
    static std::once_flag once;
    static const TesseractLibrary *loaded = nullptr;
    // Threads asking at the same time wait for the one that loads. A failed load is kept too:
    // later calls get null again without another try.
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

#else

#include <leptonica/allheaders.h>

const TesseractLibrary *tesseract_library()
{
    // The entries are matched to the struct's fields by position, so a field added or moved there
    // needs the same change here, besides its resolve() line above.
    static const TesseractLibrary functions{&TessBaseAPICreate,
                                            &TessBaseAPIDelete,
                                            &TessBaseAPIInit2,
                                            &TessBaseAPISetVariable,
                                            &TessBaseAPISetPageSegMode,
                                            &TessBaseAPISetImage,
                                            &TessBaseAPIRecognize,
                                            &TessBaseAPIAnalyseLayout,
                                            &TessPageIteratorNext,
                                            &TessPageIteratorDelete,
                                            &TessBaseAPIGetIterator,
                                            &TessResultIteratorGetPageIteratorConst,
                                            &TessPageIteratorBoundingBox,
                                            &TessPageIteratorIsAtBeginningOf,
                                            &TessResultIteratorGetUTF8Text,
                                            &TessResultIteratorNext,
                                            &TessResultIteratorDelete,
                                            &TessDeleteText,
                                            &TessBaseAPIDetectOrientationScript};
    // This build of Leptonica has no image formats of its own: each start and
    // each line would report it on standard error, for nothing we use.
    static const bool quiet = (setMsgSeverity(L_SEVERITY_NONE), true);
    (void)quiet;
    return &functions;
}

#endif
