#pragma once

#include "google_translate_protocol.h"
#include "platform/http_client.h"
#include "translation_client.h"

#include <QMutex>
#include <memory>
#include <optional>

// The keyless route (endpoint and client id) that last got an answer. Later
// requests start with it, so a blocked route costs one refused request per
// process, not one per chunk.
class WebClientMemory {
public:
    // The one memory of the process, used by clients not given their own.
    static std::shared_ptr<WebClientMemory> process();

    // routes with the remembered one, when among them, moved to the front.
    QList<WebRoute> order(const QList<WebRoute> &routes) const;
    void remember(const WebRoute &route);

private:
    mutable QMutex m_mutex;
    WebRoute m_working;
};

// Bounds of one chunk's exchange: its answer is well under 1 MiB and comes
// within seconds, so only the whole exchange's deadline is shorter than the
// helper's own.
HttpLimits translation_limits();

// Google Translate over HTTPS. One HTTP session per client, so all chunks of
// a job share one kept-alive connection.
class GoogleTranslateClient final : public TranslationClient {
public:
    explicit GoogleTranslateClient(TranslateSettings settings,
                                   HttpLimits limits = translation_limits(),
                                   std::shared_ptr<WebClientMemory> memory = nullptr);
    ~GoogleTranslateClient() override;

    // On the keyless endpoint the routes are tried in order while the service
    // answers with its block page; a route that gave it is not asked again by
    // this client (one job), for any chunk.
    TranslationResult translate(const QString &text, const QString &from,
                                const QString &to) override;

private:
    TranslationResult attempt(const QString &text, const QString &from, const QString &to,
                              const WebRoute &route);
    // A translate_a/t route: the text in GETs short enough for it.
    TranslationResult attempt_by_get(const QString &text, const QString &from, const QString &to,
                                     const WebRoute &route);
    void note_detected(const QString &from, const QString &language);

    TranslateSettings m_settings;
    QList<WebRoute> m_blocked;
    std::optional<Failure<TranslationKind>> m_last_block;
    HttpLimits m_limits;
    std::shared_ptr<WebClientMemory> m_memory;
    HttpSession m_session;
};
