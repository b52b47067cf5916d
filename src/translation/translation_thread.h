#pragma once

#include "platform/background_job.h"

#include <QString>
#include <functional>

// One translation request: cuts the text into chunks, translates them one
// after another over one client, reports progress after each chunk.
class TranslationThread : public background::JobThread {
    Q_OBJECT

public:
    TranslationThread(QString text, QString lang_from, QString lang_to, QObject *parent = nullptr);

    const QString text;
    const QString lang_from;
    const QString lang_to;

signals:
    void progress(int percent);
    void result(const QString &translation);
    void error(const QString &error_message);

protected:
    // Catches everything its work throws and reports it as an error.
    void run() override;

private:
    void translate_all(const std::function<void(const QString &)> &fail);
};

// The job's error message for a failure's reason: "Errore di traduzione: {reason}".
QString translation_error_message(const QString &reason);
