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
// The keyless route peers fall back on when both hosts block: GET only, one
// entry per q in its answer.
inline constexpr const char *kWebTranslateTUrl = "https://clients5.google.com/translate_a/t";
inline constexpr const char *kWebTranslateTClient = "dict-chrome-ex";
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
    // The translate_a/t route walked last; empty leaves it out.
    QUrl web_t_endpoint = QUrl(QString::fromLatin1(kWebTranslateTUrl));

    // From the translation settings (translation_factory.h), in the
    // environment or the configuration file.
    static TranslateSettings from_environment();

    // Why no request can be made (Key), or nothing.
    std::optional<Failure<TranslationFailure>> problem() const;
};

// What a keyless endpoint speaks.
enum class WebApi {
    Single, // translate_a/single: GET or POST, segments in [0], the language found in [2]
    T,      // translate_a/t: GET only, one entry per q, ["text","language"] with sl=auto
};

// One keyless request's endpoint and client id.
struct WebRoute {
    QUrl endpoint;
    QString client;
    WebApi api = WebApi::Single;
    bool operator==(const WebRoute &other) const = default;
};

// The keyless routes in the order tried while the service answers with its
// block page, each once: on every endpoint in turn the ids but the last, then
// the last id (the long-standing one, blocked first) on every endpoint, then
// the translate_a/t route. Just the ids, in order, when settings.url names the
// one endpoint; only the translate_a/t route when that URL's path ends in
// "/translate_a/t".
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
// is known to answer; a longer one is a POST with the text in the body, but on
// a translate_a/t route always a GET (see web_get_pieces()). route is the
// keyless endpoint and client id (the first route when empty). A source of
// kDetectSourceLanguage is sent as "auto", and left out of a Cloud request.
TranslateRequest build_translate_request(const TranslateSettings &settings, const QString &text,
                                         const QString &from, const QString &to,
                                         const WebRoute &route = {});

// The text cut, as chunks are cut, into pieces each of whose GET on route
// stays within kMaxGetUrlBytes: the translate_a/t route takes no POST.
QStringList web_get_pieces(const TranslateSettings &settings, const QString &text,
                           const QString &from, const QString &to, const WebRoute &route);

// Parses a 200 answer body to the request that carried sent_text into the
// translated text. An empty translation of a text that is not blank is no
// translation. detected, when given, gets the language the service says it
// found (as it writes it), or an empty text.
TranslationResult parse_translate_answer(TranslateProtocol protocol, const QByteArray &body,
                                         const QString &sent_text, QString *detected = nullptr);

// The same for a translate_a/t answer: ["text", ...] or, with sl=auto,
// [["text","language"], ...], one entry per q, joined in order.
TranslationResult parse_web_t_answer(const QByteArray &body, const QString &sent_text,
                                     QString *detected = nullptr);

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
