#include "voice_input_thread.h"

#include "platform/services.h"
#include "speech_recognizer.h"

#include <exception>

namespace {

RecognitionOutcome other_failure(const QString &text)
{
    return {RecognitionOutcome::Kind::OtherFailure, text};
}

// Steps 2 and 3 of a dictation, on an open microphone.
RecognitionOutcome listen_and_transcribe(SpeechRecognizer &recognizer, const QString &lang_code)
{
    Utterance utterance;
    QString error;
    if (!recognizer.capture_utterance(&utterance, &error))
        return other_failure(error);
    return recognizer.transcribe(utterance, lang_code);
}

} // namespace

QString dictation_error_message(const RecognitionOutcome &outcome)
{
    switch (outcome.kind) {
    case RecognitionOutcome::Kind::Unintelligible:
        return QStringLiteral("Impossibile capire l'audio");
    case RecognitionOutcome::Kind::RequestFailed:
        return QStringLiteral("Errore nell'elaborazione dell'audio: ") + outcome.text;
    case RecognitionOutcome::Kind::Transcript:
    case RecognitionOutcome::Kind::OtherFailure:
        break;
    }
    return QStringLiteral("Errore: ") + outcome.text;
}

VoiceInputThread::VoiceInputThread(QString lang_code, QObject *parent)
    : QThread(parent)
    , lang_code(std::move(lang_code))
{
}

void VoiceInputThread::report(const RecognitionOutcome &outcome)
{
    // A job stopped because the window closed has nobody left to tell.
    if (isInterruptionRequested())
        return;
    if (outcome.kind == RecognitionOutcome::Kind::Transcript)
        emit result(outcome.text);
    else
        emit error(dictation_error_message(outcome));
}

void VoiceInputThread::run()
{
    std::unique_ptr<SpeechRecognizer> recognizer;
    bool opened = false;
    try {
        recognizer = current_services().speech_recognizer();
        if (!recognizer) {
            report(other_failure(QStringLiteral("riconoscimento vocale non disponibile.")));
            return;
        }
        QString error;
        opened = recognizer->open_microphone(&error);
        report(opened ? listen_and_transcribe(*recognizer, lang_code) : other_failure(error));
    } catch (const std::exception &e) {
        report(other_failure(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(other_failure(QStringLiteral("errore imprevisto.")));
    }
    // Released only now: the microphone stays open through the transcription.
    if (opened)
        recognizer->release_microphone();
}
