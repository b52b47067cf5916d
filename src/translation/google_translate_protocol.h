#pragma once

#include "translation_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Request building and answer parsing for Google's two translation protocols,
// kept free of networking so they can be checked against recorded answers.

enum class TranslateProtocol {
    Web,   // keyless translate_a/single endpoint
    Cloud, // Cloud Translation v2 REST, needs an API key
};

// Client ids of the keyless endpoint, in the order tried: the service blocks
// some ids from non-browser programs while others of the same endpoint answer.
QStringList default_web_clients();

// A comma-separated list of client ids, as TRADUTTORE_TRANSLATE_CLIENT gives it:
// blanks around ids dropped, repeats and ids with characters outside
// [A-Za-z0-9._-] left out. Empty when nothing usable is left.
QStringList parse_web_clients(const QString &list);

inline constexpr const char *kWebTranslateUrl =
    "https://translate.googleapis.com/translate_a/single";
inline constexpr const char *kWebTranslateSiteUrl =
    "https://translate.google.com/translate_a/single";
inline constexpr const char *kCloudTranslateUrl =
    "https://translation.googleapis.com/language/translate/v2";

// The keyless endpoints walked in order: the API host, then the site's.
QList<QUrl> default_web_endpoints();

struct TranslateSettings {
    TranslateProtocol protocol = TranslateProtocol::Web;
    // The one endpoint; when empty, the keyless protocol walks web_endpoints.
    QUrl url;
    QByteArray key; // sent only as X-Goog-Api-Key
    QStringList web_clients = default_web_clients();
    QList<QUrl> web_endpoints = default_web_endpoints();

    // From the translation settings (translation_factory.h), in the
    // environment or the configuration file.
    static TranslateSettings from_environment();

    // Why no request can be made (Key), or nothing.
    std::optional<Failure<TranslationFailure>> problem() const;
};

// One keyless request's endpoint and client id.
struct WebRoute {
    QUrl endpoint;
    QString client;
    bool operator==(const WebRoute &other) const = default;
};

// The keyless routes in the order tried while the service answers with its
// block page, each once: on every endpoint in turn the ids but the last, then
// the last id (the long-standing one, blocked first) on every endpoint. Just
// the ids, in order, when settings.url names the one endpoint.
QList<WebRoute> web_routes(const TranslateSettings &settings);

// The catalogue's code in the form the service expects ("zh-cn" -> "zh-CN").
QString service_language_code(const QString &catalogue_code);

// The longest keyless URL sent as a GET; the service refuses URLs of about
// 2,000 bytes, so a longer text goes in a POST body instead.
inline constexpr qsizetype kMaxGetUrlBytes = 1900;

struct TranslateRequest {
    QUrl url;         // never carries the key
    bool post = true; // else a GET with the text in the URL and no body
    QByteArray body;  // application/x-www-form-urlencoded, for a POST
};

// One chunk's request. On the keyless endpoint it is a GET with the text as q
// in the URL while that URL stays within kMaxGetUrlBytes, the form the service
// is known to answer; a longer one is a POST with the text in the body.
// route is the keyless endpoint and client id (the first route when empty).
TranslateRequest build_translate_request(const TranslateSettings &settings, const QString &text,
                                         const QString &from, const QString &to,
                                         const WebRoute &route = {});

// Parses a 200 answer body to the request that carried sent_text into the
// translated text. An empty translation of a text that is not blank is no
// translation.
TranslationResult parse_translate_answer(TranslateProtocol protocol, const QByteArray &body,
                                         const QString &sent_text);

// Whether an answer of the keyless endpoint means "this client id is blocked
// from here for now": a 429, or a 403 or 503 with an HTML page.
bool is_block_answer(int status, const QByteArray &body);

// The failure a non-200 answer means, from its status and body: Key, Quota,
// Blocked or Refused, with the Italian reason. On the keyless endpoint a
// block answer is the reason of the last route tried.
Failure<TranslationFailure> describe_http_failure(TranslateProtocol protocol, int status,
                                                  const QByteArray &body);

// Cloud v2 may put HTML entities in its text even with format=text.
QString decode_html_entities(const QString &text);
