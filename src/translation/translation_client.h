#pragma once

#include "platform/http_client.h"
#include "platform/result.h"
#include "platform/service_kind.h"
#include "platform/service_seam.h"

#include <QString>

// Why a chunk was not translated, when the exchange with the service did not
// fail as such (that is a NetworkFailure, nested in TranslationKind).
enum class TranslationFailure {
    Interrupted, // the job was asked to stop
    Blocked,     // the service refuses requests from here for now
    Setting,     // a setting that cannot be used as it is
    Language,    // the engine does not serve a language asked for
    Key,         // the key set cannot be used
    Quota,       // the user's key has used up its quota
    Refused,     // the service answered with an error
    Parse,       // the answer could not be read
    Unavailable, // no translation service at all
    Unexpected,  // anything else (out of memory, ...)
};

// The kind of a translation's failure: the exchange's, or the translation's own.
using TranslationKind = ServiceKind<TranslationFailure>;

using TranslationResult = Result<QString, TranslationKind>;

// The source "language" that asks the engine to find the text's language.
inline constexpr const char *kDetectSourceLanguage = "auto";

// Translates one chunk (at most 5000 code points) between catalogue codes.
// Lives on the thread that created it. translate() blocks; it returns early
// with a failure once that thread's interruption is requested, so a closing
// window never waits on a stalled service.
class TranslationClient {
public:
    virtual ~TranslationClient() = default;
    // The translated text, or why it could not be had.
    virtual TranslationResult translate(const QString &text, const QString &from,
                                        const QString &to) = 0;
    // The language the engine found in the last text translated from
    // kDetectSourceLanguage, as a catalogue code where the catalogue has it,
    // else as the engine named it; empty when it named none.
    QString detected_language() const { return m_detected; }

protected:
    QString m_detected;
};

// Where the translation job gets its client (translation_factory.h makes the
// real ones).
using TranslationClients = ServiceSeam<TranslationClient>;
