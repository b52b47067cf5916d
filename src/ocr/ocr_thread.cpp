/*
 * Runs one picture through recognition on the job's thread and reports by signals: progress while
 * it works, then the text or an error. Failures, returned or thrown, go through one helper that
 * drops them once interruption is requested.
 */
#include "ocr_thread.h"

#include "picture_text.h"
#include "platform/unexpected_failure.h"

OcrThread::OcrThread(QString path, QImage picture, QString language_code, QString language_name,
                     QObject *parent)
    : JobThread(parent)
    , path(std::move(path))
    , picture(std::move(picture))
    , language_code(std::move(language_code))
    , language_name(std::move(language_name))
{
}

QString ocr_error_message(const QString &reason)
{
    return QStringLiteral("Errore nel riconoscimento del testo: ") + reason;
}

void OcrThread::run()
{
    const auto fail = [this](const QString &message) {
        // A job stopped because the window closed has nobody left to tell.
        if (!isInterruptionRequested())
            emit error(message);
    };
    // An exception must not leave a thread's run(): it would end the whole program.
    try {
        const auto report = [this](int percent) { emit progress(percent); };
        const OcrResult read =
            picture.isNull()
                ? read_picture_text(path, language_code, language_name, report)
                : recognise_picture_text(picture, language_code, language_name, report);
        if (!read) {
            // Said as a missing text file is.
            fail(read.kind() == OcrFailure::NotFound ? read.message()
                                                     : ocr_error_message(read.message()));
            return;
        }
        // Unlike an error, the text is sent even after an interruption request, and also when it
        // is empty.
        emit result(*read);
    } catch (...) {
        fail(ocr_error_message(unexpected_failure_reason()));
    }
}
