#pragma once

#include "speech_engine.h"
#include "speechd_voice.h"

#include <future>
#include <memory>

// The desktop's own speech service, speech-dispatcher, through libspeechd.
// Construction only starts connecting (spawning the service if needed) in the
// background, so that opening an instance costs nothing on the caller's thread.
class SpeechdEngine final : public SpeechEngine {
public:
    SpeechdEngine();
    ~SpeechdEngine() override;
    SpeechdEngine(const SpeechdEngine &) = delete;
    SpeechdEngine &operator=(const SpeechdEngine &) = delete;

    QList<VoiceInfo> voices() override;
    bool select_voice(const QString &id) override;
    bool set_rate(int rate) override;
    bool say(const QString &text) override;
    bool wait_until_spoken(int timeout_ms) override;
    void stop() override;
    QString error() const override { return m_error; }

    struct Connection;

private:
    Connection *connection();
    bool fail(const QString &message);
    std::optional<QStringList> modules();
    std::optional<QList<VoiceInfo>> module_voices(const QString &module);
    bool voice_is_installed(const SpeechdVoiceId &voice);

    std::future<std::shared_ptr<Connection>> m_opening;
    std::shared_ptr<Connection> m_connection;
    QString m_error;
    long long m_message = -1; // id of the text being spoken
};
