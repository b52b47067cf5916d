#pragma once

#include "google_translate_protocol.h"
#include "translation_client.h"

#include <memory>

class QNetworkAccessManager;

// Google Translate over HTTPS. One network manager per client, so all chunks
// of a job share one kept-alive connection.
class GoogleTranslateClient final : public TranslationClient {
public:
    // A request with no data flowing for timeout_ms ends in an error.
    explicit GoogleTranslateClient(TranslateSettings settings, int timeout_ms = 20000);
    ~GoogleTranslateClient() override;

    TranslationReply translate(const QString &text, const QString &from,
                               const QString &to) override;

private:
    TranslateSettings m_settings;
    int m_timeout_ms;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
