#include "translation_thread.h"

#include "chunking.h"
#include "platform/memory_hand_back.h"
#include "platform/unexpected_failure.h"
#include "translation_client.h"

TranslationThread::TranslationThread(QString text, QString lang_from, QString lang_to,
                                     QObject *parent)
    : JobThread(parent)
    , text(std::move(text))
    , lang_from(std::move(lang_from))
    , lang_to(std::move(lang_to))
{
}

QString translation_error_message(const QString &reason)
{
    return QStringLiteral("Errore di traduzione: ") + reason;
}

void TranslationThread::run()
{
    const auto fail = [this](const QString &reason) {
        // A job stopped because the window closed has nobody left to tell.
        if (!isInterruptionRequested())
            emit error(translation_error_message(reason));
    };
    try {
        translate_all(fail);
    } catch (...) {
        fail(unexpected_failure_reason());
    }
    // A long text's chunks and answers, freed by now.
    hand_back_memory_soon();
}

void TranslationThread::translate_all(const std::function<void(const QString &)> &fail)
{
    std::unique_ptr<TranslationClient> client = TranslationClients::make();
    if (!client) {
        fail(QStringLiteral("servizio di traduzione non disponibile."));
        return;
    }

    const QStringList chunks = split_into_chunks(text);
    const int n = int(chunks.size());
    QString translation;
    for (int k = 1; k <= n; ++k) {
        const TranslationResult reply = client->translate(chunks.at(k - 1), lang_from, lang_to);
        if (!reply) {
            fail(reply.message());
            return;
        }
        translation += *reply;
        emit progress(progress_after_chunk(k, n));
    }
    emit result(translation);
}
