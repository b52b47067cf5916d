/*
 * Builds a Google recognizer, its settings read anew on each call.
 */
#include "speech_factory.h"

#include "google_speech_recognizer.h"
#include "platform/settings.h"

std::unique_ptr<SpeechRecognizer> make_speech_recognizer()
{
    return std::make_unique<GoogleSpeechRecognizer>(SpeechSettings::from_environment());
}
