#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Request building and answer parsing for Google's two translation protocols,
// kept free of networking so they can be checked against recorded answers.

enum class TranslateProtocol {
    Web,   // keyless translate_a/single endpoint (client=gtx)
    Cloud, // Cloud Translation v2 REST, needs an API key
};

struct TranslateSettings {
    TranslateProtocol protocol = TranslateProtocol::Web;
    QUrl url;
    QByteArray key; // sent only as X-Goog-Api-Key

    // From TRADUTTORE_TRANSLATE_KEY / TRADUTTORE_TRANSLATE_URL.
    static TranslateSettings from_environment();
};

inline constexpr const char *kWebTranslateUrl =
    "https://translate.googleapis.com/translate_a/single";
inline constexpr const char *kCloudTranslateUrl =
    "https://translation.googleapis.com/language/translate/v2";

// The catalogue's code in the form the service expects ("zh-cn" -> "zh-CN").
QString service_language_code(const QString &catalogue_code);

struct TranslateRequest {
    QUrl url;        // never carries the key
    QByteArray body; // application/x-www-form-urlencoded
};

// One chunk's POST request; the text always travels in the body, since a GET
// URL of 5000 encoded characters is refused.
TranslateRequest build_translate_request(const TranslateSettings &settings, const QString &text,
                                         const QString &from, const QString &to);

struct ParsedTranslation {
    bool ok = false;
    QString text;
    QString error;
};

// Parses a 200 answer body.
ParsedTranslation parse_translate_answer(TranslateProtocol protocol, const QByteArray &body);

// Italian reason for a non-200 answer, from its status and body.
QString describe_http_failure(int status, const QByteArray &body);

// Cloud v2 may put HTML entities in its text even with format=text.
QString decode_html_entities(const QString &text);
