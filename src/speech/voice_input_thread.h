#pragma once

#include "platform/background_job.h"
#include "speech_recognizer.h"

#include <QString>

// One dictation: captures one utterance from the default microphone and has it
// transcribed in lang_code.
class VoiceInputThread : public background::JobThread {
    Q_OBJECT

public:
    explicit VoiceInputThread(QString lang_code, QObject *parent = nullptr);
    // language_name is how a refusal names the language to the user.
    VoiceInputThread(QString lang_code, QString language_name, QObject *parent = nullptr);

    const QString lang_code;
    const QString language_name;

signals:
    void result(const QString &text);
    void error(const QString &error_message);

protected:
    // Catches everything its work throws and reports it as an error.
    void run() override;

private:
    void report(const Transcription &outcome);
};

// The job's error message for a failure, with the prefix its kind calls for.
QString dictation_error_message(const Failure<RecognitionKind> &failure);
