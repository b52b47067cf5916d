#pragma once

#include "platform/http_client.h"
#include "speech_recognizer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// Request building and answer parsing for Google Cloud Speech-to-Text v1
// (speech:recognize), kept free of networking and audio devices.

inline constexpr const char *kSpeechRecognizeUrl =
    "https://speech.googleapis.com/v1/speech:recognize";

struct SpeechSettings {
    QUrl url;
    QByteArray key; // sent only as X-Goog-Api-Key

    // From the speech settings (speech_factory.h), in the environment or
    // the configuration file.
    static SpeechSettings from_environment();

    // Why no request can be made (Key or Setting), or nothing.
    std::optional<Failure<RecognitionFailure>> problem() const;
};

// The service's BCP 47 tag for a catalogue code ("iw" -> "iw-IL"); a code
// with no known tag is passed on as it is.
QString speech_language_tag(const QString &catalogue_code);

// Whether the service has a model for the language of a catalogue code.
bool speech_language_supported(const QString &catalogue_code);

// The JSON body of one recognize request for FLAC audio.
QByteArray build_recognize_body(const QByteArray &flac, int sample_rate,
                                const QString &language_tag);

// Reads an HTTP answer of any status into one of the recognizer's outcomes.
Transcription parse_recognize_answer(int status, const QByteArray &body);
