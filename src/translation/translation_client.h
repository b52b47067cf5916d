#pragma once

#include "platform/result.h"

#include <QString>

// Translates one chunk (at most 5000 code points) between catalogue codes.
// Lives on the thread that created it. translate() blocks; it returns early
// with a failure once that thread's interruption is requested, so a closing
// window never waits on a stalled service.
class TranslationClient {
public:
    virtual ~TranslationClient() = default;
    // The translated text, or the Italian reason it could not be had.
    virtual Result<QString> translate(const QString &text, const QString &from,
                                      const QString &to) = 0;
};
