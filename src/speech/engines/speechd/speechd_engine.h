#pragma once

#include "speech/speech_engine.h"
#include "speechd_voice.h"

#include <memory>

// The desktop's own speech service, speech-dispatcher: speaking through
// libspeechd, the voices listed over a socket of their own (speechd_ssip.h).
// Opening an instance costs nothing: it connects (spawning the service if
// needed) at its first use, on the thread that uses it.
class SpeechdEngine final : public SpeechEngine {
public:
    SpeechdEngine();
    ~SpeechdEngine() override;
    SpeechdEngine(const SpeechdEngine &) = delete;
    SpeechdEngine &operator=(const SpeechdEngine &) = delete;

    SpeechResult<QList<VoiceInfo>> voices() override;
    SpeechResult<void> select_voice(const QString &id) override;
    SpeechResult<void> set_rate(int rate) override;
    SpeechResult<void> say(const QString &text) override;
    SpeechResult<void> wait_until_spoken(int timeout_ms) override;
    void stop() override;

    struct Connection;

private:
    SpeechResult<Connection *> connection();
    SpeechResult<QStringList> modules();
    SpeechResult<QList<VoiceInfo>> module_voices(const QString &module);
    SpeechResult<void> voice_is_installed(const SpeechdVoiceId &voice);

    std::shared_ptr<Connection> m_connection;
    long long m_message = -1; // id of the text being spoken
};
