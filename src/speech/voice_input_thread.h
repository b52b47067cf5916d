#pragma once

#include <QString>
#include <QThread>

struct RecognitionOutcome;

// One dictation: captures one utterance from the default microphone and has it
// transcribed in lang_code.
class VoiceInputThread : public QThread {
    Q_OBJECT

public:
    explicit VoiceInputThread(QString lang_code, QObject *parent = nullptr);

    const QString lang_code;

signals:
    void result(const QString &text);
    void error(const QString &error_message);

protected:
    void run() override;

private:
    void report(const RecognitionOutcome &outcome);
};

// The complete message for a failed outcome.
QString dictation_error_message(const RecognitionOutcome &outcome);
