#pragma once

#include "platform/service_words.h"
#include "property.h"

// A service's words as a message must quote them: verbatim when short, else
// their start, no longer than the limit, and "…". Checked, then returned.
inline QString checked_quote(const QString &words)
{
    const QString quoted = quoted_service_words(words);
    if (words.size() <= kServiceWordsLimit) {
        require(quoted == words, "short service words are quoted verbatim", shown(quoted));
    } else {
        require(quoted.endsWith(u'…') && quoted.size() <= kServiceWordsLimit + 1 &&
                    words.startsWith(quoted.chopped(1)),
                "long service words are quoted by their start and \"…\"", shown(quoted));
    }
    return quoted;
}
