#pragma once

#include "translation_client.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Request building and answer parsing for a LibreTranslate server, kept free
// of networking: POST /translate (q, source, target, format, api_key) and
// GET /languages.

struct LibreTranslateSettings {
    QUrl url;       // the server, such as http://localhost:5000; no default
    QByteArray key; // optional; sent only as the api_key form field

    // From TRADUTTORE_LIBRETRANSLATE_URL / TRADUTTORE_LIBRETRANSLATE_KEY, in
    // the environment or the configuration file.
    static LibreTranslateSettings from_environment();

    // Why no request can be made (Setting or Key), or nothing. Never quotes
    // the key.
    std::optional<Failure<TranslationFailure>> problem() const;
};

// The address of one of the server's operations ("translate", "languages"),
// below the path the setting gives.
QUrl libretranslate_endpoint(const QUrl &server, const QString &operation);

// The server's codes for a catalogue code, in order of preference: its
// codes differ from the catalogue's for some languages ("iw" is "he"), and
// servers of different versions name Chinese differently.
QStringList libretranslate_codes(const QString &catalogue_code);

// What GET /languages answered: each code served, with the codes it
// translates into (empty when the server does not say).
struct LibreLanguages {
    QHash<QString, QStringList> targets;
};
Result<LibreLanguages, TranslationKind> parse_libretranslate_languages(const QByteArray &body);

// The first of libretranslate_codes() that the server serves, or a null string.
QString served_code(const LibreLanguages &languages, const QString &catalogue_code);

// The form body of one POST /translate.
QByteArray build_libretranslate_body(const QString &text, const QString &source,
                                     const QString &target, const QByteArray &key);

// A 200 answer {"translatedText": ...} to the request that carried sent_text.
// detected, when given, gets detectedLanguage.language (with source=auto), or
// an empty text.
TranslationResult parse_libretranslate_answer(const QByteArray &body, const QString &sent_text,
                                              QString *detected = nullptr);

// The failure a non-200 answer {"error": "..."} means (Key for 403, Quota for
// 429, else Refused), with the Italian reason; the server's text is quoted
// after it. has_key: whether a key was sent.
Failure<TranslationFailure> describe_libretranslate_failure(int status, const QByteArray &body,
                                                            bool has_key);
