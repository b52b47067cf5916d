#pragma once

#include "google_translate_protocol.h"
#include "platform/network_wait.h"
#include "translation_client.h"

#include <QMutex>
#include <memory>

class QNetworkAccessManager;

// The keyless client id that last got an answer. Later jobs start with it, so
// a blocked id costs one refused request per process, not one per chunk.
class WebClientMemory {
public:
    // The one memory of the process, used by clients not given their own.
    static std::shared_ptr<WebClientMemory> process();

    // clients with the remembered id, when among them, moved to the front.
    QStringList order(const QStringList &clients) const;
    void remember(const QString &client);

private:
    mutable QMutex m_mutex;
    QString m_working;
};

// Bounds of one chunk's exchange: its answer is well under 1 MiB and comes
// within seconds.
HttpLimits translation_limits();

// Google Translate over HTTPS. One network manager per client, so all chunks
// of a job share one kept-alive connection.
class GoogleTranslateClient final : public TranslationClient {
public:
    explicit GoogleTranslateClient(TranslateSettings settings,
                                   HttpLimits limits = translation_limits(),
                                   std::shared_ptr<WebClientMemory> memory = nullptr);
    ~GoogleTranslateClient() override;

    // On the keyless endpoint each client id is tried at most once, in order,
    // while the service answers with its block page.
    Result<QString> translate(const QString &text, const QString &from, const QString &to) override;

private:
    struct Attempt {
        Result<QString> reply;
        bool blocked = false;
    };
    Attempt attempt(const QString &text, const QString &from, const QString &to,
                    const QString &web_client);

    TranslateSettings m_settings;
    HttpLimits m_limits;
    std::shared_ptr<WebClientMemory> m_memory;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
