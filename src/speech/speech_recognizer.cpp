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
