#pragma once

#include "speech/speech_engine.h"

#include <memory>

class QTextToSpeech;

// The platform's own voices through Qt TextToSpeech (SAPI or WinRT on
// Windows). Must be used on the thread that created it.
class QtSpeechEngine final : public SpeechEngine {
public:
    // An empty name takes the first engine Qt offers, never flite.
    explicit QtSpeechEngine(const QString &engine_name = {});
    ~QtSpeechEngine() override;

    SpeechResult<QList<VoiceInfo>> voices() override;
    SpeechResult<void> select_voice(const QString &id) override;
    SpeechResult<void> set_rate(int rate) override;
    SpeechResult<void> say(const QString &text) override;
    SpeechResult<void> wait_until_spoken(int timeout_ms) override;
    void stop() override;

private:
    SpeechResult<void> ready();

    std::unique_ptr<QTextToSpeech> m_tts;
    bool m_speaking = false;
    bool m_started = false;
};
