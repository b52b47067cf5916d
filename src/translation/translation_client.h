#pragma once

#include <QString>

// What one translation request gave: the text, or a failure with its Italian reason.
struct TranslationReply {
    bool ok = false;
    QString text;  // the translation when ok
    QString error; // the reason otherwise (may be empty)

    static TranslationReply success(QString text) { return {true, std::move(text), {}}; }
    static TranslationReply failure(QString error) { return {false, {}, std::move(error)}; }
};

// Translates one chunk (at most 5000 code points) between catalogue codes.
// Lives on the thread that created it. translate() blocks; it returns early
// with a failure once that thread's interruption is requested, so a closing
// window never waits on a stalled service.
class TranslationClient {
public:
    virtual ~TranslationClient() = default;
    virtual TranslationReply translate(const QString &text, const QString &from,
                                       const QString &to) = 0;
};
