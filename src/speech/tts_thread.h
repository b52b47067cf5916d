#pragma once

#include "platform/background_job.h"
#include "speech_engine.h"

#include <QString>

// One speaking request: opens its own engine instance and speaks text with the
// voice voice_id at voice_speed, blocking until the speech is done.
class TTSThread : public background::JobThread {
    Q_OBJECT

public:
    TTSThread(QString text, QString voice_id, int voice_speed);

    const QString text;
    const QString voice_id;
    const int voice_speed;

signals:
    // The job's own end of speech; hides QThread::finished (which follows every
    // run, failed ones too) on purpose.
    void finished();
    void error(const QString &error_message);

protected:
    // Catches everything its work throws and reports it as an error.
    void run() override;

private:
    SpeechResult<void> speak();
};

// The job's error message for a failure's reason: "Errore sintesi vocale: {reason}".
QString speech_error_message(const QString &reason);
