#pragma once

#include "google_speech_protocol.h"
#include "speech_recognizer.h"

#include <memory>

class AudioCapture;
class HttpSession;

// The default microphone, one utterance cut out by voice detection, sent as
// FLAC to Google Cloud Speech-to-Text v1.
class GoogleSpeechRecognizer final : public SpeechRecognizer {
public:
    // The request (not the wait for speech) fails after request_timeout_ms
    // with no data flowing.
    explicit GoogleSpeechRecognizer(SpeechSettings settings, int request_timeout_ms = 60000);
    ~GoogleSpeechRecognizer() override;

    bool supports_language(const QString &lang_code) const override;
    // Checks the settings first, so a missing key never opens the microphone.
    RecognitionResult<void> open_microphone() override;
    RecognitionResult<Utterance> capture_utterance() override;
    Transcription transcribe(const Utterance &utterance, const QString &lang_code) override;
    void release_microphone() noexcept override;

private:
    SpeechSettings m_settings;
    int m_timeout_ms;
    std::unique_ptr<AudioCapture> m_microphone;
    std::unique_ptr<HttpSession> m_session;
};
