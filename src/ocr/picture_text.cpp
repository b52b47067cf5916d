/*
 * Turns a picture, given as a file or already decoded, into text or a failure that can be shown to
 * the user. Both entry points meet in one helper, which makes an engine, readies it for the
 * language, obtains the grey picture and has it recognised under a single deadline. A timeout then
 * gets its wording here, whichever entry was used.
 */
#include "picture_text.h"

#include "picture.h"

#include <QDeadlineTimer>
#include <memory>

namespace {

// path when picture is null: the language is checked before it is read.
OcrResult read_text(const QString &path, const QImage &picture, const QString &language_code,
                    const QString &language_name, const std::function<void(int)> &progress)
{
    // The bound counts from the request, decoding included.
    OcrMonitor monitor{progress, QDeadlineTimer(kRecognitionTimeLimitMs)};
    const std::unique_ptr<OcrEngine> engine = OcrEngines::make();
    if (!engine)
        return Failure(OcrFailure::Unavailable,
                       QStringLiteral("il riconoscimento del testo non è disponibile."));
    if (const OcrReady ready = engine->prepare(language_code, language_name); !ready)
        return ready.failure();
    // A picture handed in has not been through prepare_picture() yet; one from read_picture() has,
    // so it goes to the engine below as it is.
    if (!picture.isNull())
        return engine->recognize(prepare_picture(picture), monitor);
    const Result<QImage, OcrFailure> read = read_picture(path);
    if (!read)
        return read.failure();
    return engine->recognize(*read, monitor);
}

// The user's view of the bound: how long, and what helps.
OcrResult with_bound_told(OcrResult result)
{
    if (result.ok() || result.kind() != OcrFailure::TimedOut)
        return result;
    // Only the text changes, the kind stays TimedOut for callers that test it; 60'000 ms is told
    // as 60 seconds.
    return Failure(OcrFailure::TimedOut,
                   QStringLiteral("la lettura dell'immagine è durata più di %1 secondi ed è "
                                  "stata interrotta: prova con un'immagine ritagliata sul testo.")
                       .arg(kRecognitionTimeLimitMs / 1000));
}

} // namespace

OcrResult read_picture_text(const QString &path, const QString &language_code,
                            const QString &language_name, const std::function<void(int)> &progress)
{
    // The null image is what makes read_text() turn to the path.
    return with_bound_told(read_text(path, QImage(), language_code, language_name, progress));
}

OcrResult recognise_picture_text(const QImage &picture, const QString &language_code,
                                 const QString &language_name,
                                 const std::function<void(int)> &progress)
{
    // Must be refused here: read_text() would take a null picture as a sign to open the path,
    // which is empty on this route.
    if (picture.isNull())
        return Failure(OcrFailure::NotPicture, QStringLiteral("l'immagine è vuota."));
    return with_bound_told(read_text(QString(), picture, language_code, language_name, progress));
}
