/*
 * Turns the reason an HTTP exchange failed into the reason a translation failed, one enumerator to
 * another, with both timeout kinds merged.
 */
#include "translation_client.h"

TranslationFailure translation_failure_of(NetworkFailure failure)
{
    switch (failure) {
    case NetworkFailure::Network:
        return TranslationFailure::Network;
    case NetworkFailure::Timeout:
    case NetworkFailure::Deadline:
        return TranslationFailure::TimedOut;
    case NetworkFailure::TooLarge:
        return TranslationFailure::TooLarge;
    case NetworkFailure::CutOff:
        return TranslationFailure::CutOff;
    case NetworkFailure::Redirect:
        return TranslationFailure::Redirect;
    case NetworkFailure::Interrupted:
        return TranslationFailure::Interrupted;
    }
    // A value matching no case above counts as no answer.
    return TranslationFailure::Network;
}
