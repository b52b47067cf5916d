#include "voice_input_thread.h"

#include "platform/services.h"

#include <exception>

namespace {

Failure<RecognitionFailure> other_failure(const QString &reason)
{
    return Failure(RecognitionFailure{RecognitionFailure::Kind::Other, reason});
}

// Capture and transcription, on an open microphone. The microphone is let go
// of as soon as the utterance is in, not held through the upload.
Transcription listen_and_transcribe(SpeechRecognizer &recognizer, const QString &lang_code,
                                    bool *released)
{
    const Result<Utterance> utterance = recognizer.capture_utterance();
    recognizer.release_microphone();
    *released = true;
    if (!utterance)
        return other_failure(utterance.error());
    return recognizer.transcribe(*utterance, lang_code);
}

} // namespace

QString dictation_error_message(const RecognitionFailure &failure)
{
    switch (failure.kind) {
    case RecognitionFailure::Kind::Unintelligible:
        return QStringLiteral("Impossibile capire l'audio");
    case RecognitionFailure::Kind::RequestFailed:
        return QStringLiteral("Errore nell'elaborazione dell'audio: ") + failure.reason;
    case RecognitionFailure::Kind::Other:
        break;
    }
    return QStringLiteral("Errore: ") + failure.reason;
}

VoiceInputThread::VoiceInputThread(QString lang_code, QObject *parent)
    : VoiceInputThread(lang_code, lang_code, parent)
{
}

VoiceInputThread::VoiceInputThread(QString lang_code, QString language_name, QObject *parent)
    : QThread(parent)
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
        emit error(dictation_error_message(outcome.error()));
}

void VoiceInputThread::run()
{
    std::unique_ptr<SpeechRecognizer> recognizer;
    bool opened = false;
    bool released = false;
    try {
        recognizer = current_services().speech_recognizer();
        if (!recognizer) {
            report(other_failure(QStringLiteral("riconoscimento vocale non disponibile.")));
            return;
        }
        if (!recognizer->supports_language(lang_code)) {
            report(other_failure(
                QStringLiteral("il riconoscimento vocale non è disponibile per la lingua ") +
                language_name + QLatin1Char('.')));
            return;
        }
        const Result<void> open = recognizer->open_microphone();
        opened = open.ok();
        report(opened ? listen_and_transcribe(*recognizer, lang_code, &released)
                      : Transcription(other_failure(open.error())));
    } catch (const std::exception &e) {
        report(other_failure(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(other_failure(QStringLiteral("errore imprevisto.")));
    }
    // Normally released right after the capture; here only if that was skipped.
    if (opened && !released)
        recognizer->release_microphone();
}
