#include "speech_recognizer.h"

bool is_request_failure(RecognitionFailure kind)
{
    switch (kind) {
    case RecognitionFailure::Network:
    case RecognitionFailure::TimedOut:
    case RecognitionFailure::TooLarge:
    case RecognitionFailure::CutOff:
    case RecognitionFailure::Redirect:
    case RecognitionFailure::Refused:
    case RecognitionFailure::KeyRefused:
    case RecognitionFailure::Quota:
    case RecognitionFailure::Parse:
        return true;
    default:
        return false;
    }
}

RecognitionFailure recognition_failure_of(NetworkFailure failure)
{
    switch (failure) {
    case NetworkFailure::Network:
        return RecognitionFailure::Network;
    case NetworkFailure::Timeout:
    case NetworkFailure::Deadline:
        return RecognitionFailure::TimedOut;
    case NetworkFailure::TooLarge:
        return RecognitionFailure::TooLarge;
    case NetworkFailure::CutOff:
        return RecognitionFailure::CutOff;
    case NetworkFailure::Redirect:
        return RecognitionFailure::Redirect;
    case NetworkFailure::Interrupted:
        return RecognitionFailure::Interrupted;
    }
    return RecognitionFailure::Network;
}
