#include "ocr/ocr_factory.h"
#include "ocr/ocr_thread.h"
#include "ocr/picture_text.h"
#include "platform/settings.h"
#include "program.h"
#include "setting_names.h"
#include "translation/language_catalog.h"
#include "window_program.h"

namespace {

int run_window(int argc, char *argv[])
{
    return run_program(argc, argv);
}

PictureReading read_picture(const QString &path, const QString &language_code)
{
    // Where this is a module of its own, its settings are its own copy: every
    // layer's names, so that none in the user's file is taken as unknown, and
    // the file's problems are the program's to tell (it has, if it has any).
    keep_config_file_problems_quiet();
    declare_every_setting();
    if (!OcrEngines::installed())
        OcrEngines::install(make_ocr_engine);
    const OcrResult read =
        read_picture_text(path, language_code, language_name_for_code(language_code));
    if (!read)
        // Said as the window says it.
        return {{},
                read.kind() == OcrFailure::NotFound ? read.message()
                                                    : ocr_error_message(read.message())};
    if (read->trimmed().isEmpty())
        return {{}, QStringLiteral("Nessun testo riconosciuto nell'immagine.")};
    return {*read, {}};
}

} // namespace

const WindowProgram &linked_window_program()
{
    static const WindowProgram table{&run_window, &read_picture};
    return table;
}
