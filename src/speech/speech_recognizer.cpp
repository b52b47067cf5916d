/*
 * Separates failures of a request to the service, network ones included, from those arising
 * elsewhere in a dictation.
 */
#include "speech_recognizer.h"

bool is_request_failure(RecognitionKind kind)
{
    if (kind.network())
        return true;
    switch (*kind.own()) {
    case RecognitionFailure::Refused:
    case RecognitionFailure::KeyRefused:
    case RecognitionFailure::Quota:
    case RecognitionFailure::Parse:
        return true;
    default:
        return false;
    }
}
