#pragma once

#include "fake_http_server.h"

#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// A LibreTranslate server on 127.0.0.1, answering as the real one does:
// GET /languages with [{"code","name","targets"}], POST /translate (form or
// JSON) with {"translatedText"}, and its errors as {"error": "..."}: 400 for
// a missing field or an unsupported language, 403 "Invalid API key", 429
// "Slowdown: N per 1 minute", 500.
class FakeLibreTranslate {
public:
    FakeLibreTranslate();

    QUrl url() const { return server.url(QStringLiteral("/")); }
    QList<HttpRequest> translate_requests() const;
    int language_requests() const;
    // A field of a POST /translate as the server reads it.
    static QString field(const HttpRequest &request, const QString &name);

    // Codes served; each translates into all the others.
    QStringList languages = {"en", "it", "fr", "de", "es", "zh", "zt", "he", "ja", "pt", "nb"};
    QByteArray required_key;      // when set, /translate needs it as api_key
    int requests_per_minute = -1; // when set, later requests get 429 "Slowdown"
    bool hold = false;            // /translate answers wait for server.release_held()
    int languages_status = 200;   // another status: /languages fails with it
    // When set, every /translate gets this answer instead.
    std::optional<HttpResponse> translate_answer;
    // The translation of q; the default brackets it, so joins show.
    std::function<QString(const QString &q)> translation = [](const QString &q) {
        return u'<' + q + u'>';
    };

    FakeHttpServer server;

private:
    HttpResponse answer(const HttpRequest &request);
    int m_translations = 0;
};
