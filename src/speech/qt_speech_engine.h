#pragma once

#include "speech_engine.h"

#include <memory>

class QTextToSpeech;

// The platform's own voices through Qt TextToSpeech (SAPI or WinRT on
// Windows). Must be used on the thread that created it.
class QtSpeechEngine final : public SpeechEngine {
public:
    // An empty name takes the first engine Qt offers, never flite.
    explicit QtSpeechEngine(const QString &engine_name = {});
    ~QtSpeechEngine() override;

    QList<VoiceInfo> voices() override;
    bool select_voice(const QString &id) override;
    bool set_rate(int rate) override;
    bool say(const QString &text) override;
    bool wait_until_spoken(int timeout_ms) override;
    void stop() override;
    QString error() const override { return m_error; }

private:
    bool ready();
    bool fail(const QString &message);

    std::unique_ptr<QTextToSpeech> m_tts;
    QString m_error;
    bool m_speaking = false;
    bool m_started = false;
};
