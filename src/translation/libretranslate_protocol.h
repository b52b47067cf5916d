#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

// Request building and answer parsing for a LibreTranslate server, kept free
// of networking: POST /translate (q, source, target, format, api_key) and
// GET /languages.

struct LibreTranslateSettings {
    QUrl url;       // the server, such as http://localhost:5000; no default
    QByteArray key; // optional; sent only as the api_key form field

    // From TRADUTTORE_LIBRETRANSLATE_URL / TRADUTTORE_LIBRETRANSLATE_KEY, in
    // the environment or the configuration file.
    static LibreTranslateSettings from_environment();

    // Italian reason why no request can be made, or a null string. Never
    // quotes the key.
    QString problem() const;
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
Result<LibreLanguages> parse_libretranslate_languages(const QByteArray &body);

// The first of libretranslate_codes() that the server serves, or a null string.
QString served_code(const LibreLanguages &languages, const QString &catalogue_code);

// The form body of one POST /translate.
QByteArray build_libretranslate_body(const QString &text, const QString &source,
                                     const QString &target, const QByteArray &key);

// A 200 answer {"translatedText": ...} to the request that carried sent_text.
Result<QString> parse_libretranslate_answer(const QByteArray &body, const QString &sent_text);

// Italian reason for a non-200 answer {"error": "..."}; the server's text is
// quoted after it. has_key: whether a key was sent.
QString describe_libretranslate_failure(int status, const QByteArray &body, bool has_key);
