#pragma once

#include "libretranslate_protocol.h"
#include "platform/http_client.h"
#include "translation_client.h"

#include <QMutex>
#include <memory>
#include <optional>

// The languages a server said it serves, asked once per run and server.
class LibreLanguageMemory {
public:
    // The one memory of the process, used by clients not given their own.
    static std::shared_ptr<LibreLanguageMemory> process();

    std::optional<LibreLanguages> languages(const QUrl &server) const;
    void remember(const QUrl &server, LibreLanguages languages);

private:
    mutable QMutex m_mutex;
    QUrl m_server;
    std::optional<LibreLanguages> m_languages;
};

// A LibreTranslate server over HTTP(S). One HTTP session per client, so all
// chunks of a job share one kept-alive connection. A language the server
// does not serve is refused before any text is sent.
class LibreTranslateClient final : public TranslationClient {
public:
    explicit LibreTranslateClient(LibreTranslateSettings settings, HttpLimits limits,
                                  std::shared_ptr<LibreLanguageMemory> memory = nullptr);
    ~LibreTranslateClient() override;

    TranslationResult translate(const QString &text, const QString &from,
                                const QString &to) override;

private:
    Result<LibreLanguages, TranslationKind> languages();

    LibreTranslateSettings m_settings;
    HttpLimits m_limits;
    std::shared_ptr<LibreLanguageMemory> m_memory;
    HttpSession m_session;
};
