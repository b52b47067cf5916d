#pragma once

#include "platform/background_job.h"

#include <QImage>
#include <QString>

// One picture read into text: a picture file (decoded on the job's thread)
// or a picture already decoded (a pasted one), in the source language.
class OcrThread : public background::JobThread {
    Q_OBJECT

public:
    // Exactly one of path and picture is given.
    OcrThread(QString path, QImage picture, QString language_code, QString language_name,
              QObject *parent = nullptr);

    const QString path;
    const QImage picture;
    const QString language_code;
    const QString language_name;

signals:
    void progress(int percent);
    // The text found, empty when there was none.
    void result(const QString &text);
    void error(const QString &error_message);

protected:
    // Catches everything its work throws and reports it as an error.
    void run() override;
};

// The job's error message for a failure's reason:
// "Errore nel riconoscimento del testo: {reason}".
QString ocr_error_message(const QString &reason);
