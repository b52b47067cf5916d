/*
 * Carries one dictation from microphone to text on a background thread. run() obtains a
 * recognizer, checks the language and opens the microphone, then hands over to
 * listen_and_transcribe(). Refusals and failures travel as values, and exceptions become a failure
 * in run(), so the outcomes meet in report(), which emits result or error unless the job was
 * interrupted.
 */
#include "voice_input_thread.h"

#include "platform/unexpected_failure.h"

namespace {

// Capture and transcription, on an open microphone. The microphone is let go
// of as soon as the utterance is in, not held through the upload.
Transcription listen_and_transcribe(SpeechRecognizer &recognizer, const QString &lang_code,
                                    bool *released)
{
    // The outcome is kept unexamined until the microphone is released, so a failed capture lets go
    // of it too. If the capture throws, *released stays false and run() does the releasing.
    const RecognitionResult<Utterance> utterance = recognizer.capture_utterance();
    recognizer.release_microphone();
    *released = true;
    if (!utterance)
        return utterance.failure();
    return recognizer.transcribe(*utterance, lang_code);
}

} // namespace

QString dictation_error_message(const Failure<RecognitionKind> &failure)
{
    // This kind's text stands alone; failure.message is appended for the others only.
    if (failure.kind == RecognitionFailure::Unintelligible)
        return QStringLiteral("Impossibile capire l'audio");
    if (is_request_failure(failure.kind))
        return QStringLiteral("Errore nell'elaborazione dell'audio: ") + failure.message;
    return QStringLiteral("Errore: ") + failure.message;
}

// The code doubles as the name. It is passed twice, so neither use may move from it.
VoiceInputThread::VoiceInputThread(QString lang_code, QObject *parent)
    : VoiceInputThread(lang_code, lang_code, parent)
{
}

VoiceInputThread::VoiceInputThread(QString lang_code, QString language_name, QObject *parent)
    : JobThread(parent)
    , lang_code(std::move(lang_code))
    , language_name(std::move(language_name))
{
}

void VoiceInputThread::report(const Transcription &outcome)
{
    // A job stopped because the window closed has nobody left to tell.
    if (isInterruptionRequested())
        return;
    if (outcome)
        emit result(*outcome);
    else
        emit error(dictation_error_message(outcome.failure()));
}

void VoiceInputThread::run()
{
    // Declared outside the try block because the release after it needs them, also when an
    // exception ended the block.
    std::unique_ptr<SpeechRecognizer> recognizer;
    bool opened = false;
    bool released = false;
    try {
        recognizer = SpeechRecognizers::make();
        if (!recognizer) {
            report(Failure(RecognitionFailure::Unavailable,
                           QStringLiteral("riconoscimento vocale non disponibile.")));
            return;
        }
        if (!recognizer->supports_language(lang_code)) {
            report(Failure(RecognitionFailure::Language,
                           QStringLiteral("il riconoscimento vocale non è disponibile per la "
                                          "lingua ") +
                               language_name + QLatin1Char('.')));
            return;
        }
        const RecognitionResult<void> open = recognizer->open_microphone();
        // Set before the capture starts, so an exception from there still leads to the release
        // below.
        opened = open.ok();
        report(opened ? listen_and_transcribe(*recognizer, lang_code, &released)
                      : Transcription(open.failure()));
    } catch (...) {
        report(Failure(RecognitionFailure::Unexpected, unexpected_failure_reason()));
    }
    // Normally released right after the capture; here only if that was skipped.
    if (opened && !released)
        recognizer->release_microphone();
}
