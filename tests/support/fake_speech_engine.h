/*
 * Stands in for a speech engine that makes no sound, and records what it was asked to say. An
 * engine gathers voice, rate and text in its own m_speech as the calls come in, and
 * wait_until_spoken() adds the result to the shared state, where the test reads it. The mutex
 * guards the m_ members of the state; the settings above them are read without it, so set them
 * before a job can use them.
 */
#pragma once

#include "app/services.h"
#include "speech/speech_engine.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

// Shared between a test and the fake engines its window, dialogs and jobs open.
struct FakeSpeechState {
    // What a job asked of its engine.
    struct Speech {
        QString voice_id;
        int rate = 0;
        QString text;
        int timeout_ms = 0;
    };
    // The engine calls that can be made to fail; None lets them all succeed.
    enum class Step { None, Select, Rate, Say, Wait };

    QList<VoiceInfo> voices; // also the ids select_voice accepts
    // When set, voices() fails so.
    std::optional<Failure<SpeechFailure>> listing_failure;
    Step failing_step = Step::None;
    SpeechFailure failure_kind = SpeechFailure::Engine;
    QString failure = QStringLiteral("guasto finto");
    // When set, the engine throws this at failing_step instead.
    std::function<void()> throw_at_failing_step;
    bool gated = false; // when set, wait_until_spoken waits for one release()
    QSemaphore gate;
    bool listing_gated = false; // when set, voices() waits for one release_listing()
    QSemaphore listing_gate;

    void release_listing(int n = 1) { listing_gate.release(n); }
    int listings() const
    {
        QMutexLocker lock(&mutex);
        return m_listings;
    }

    void release(int n = 1) { gate.release(n); }
    QList<Speech> speeches() const
    {
        QMutexLocker lock(&mutex);
        return m_speeches;
    }
    int opened() const
    {
        QMutexLocker lock(&mutex);
        return m_opened;
    }
    bool speaking() const
    {
        QMutexLocker lock(&mutex);
        return m_speaking;
    }

    mutable QMutex mutex;
    QList<Speech> m_speeches;
    int m_opened = 0;
    int m_listings = 0;
    bool m_speaking = false;
};

class FakeSpeechEngine final : public SpeechEngine {
public:
    explicit FakeSpeechEngine(std::shared_ptr<FakeSpeechState> state)
        : m_state(std::move(state))
    {
        QMutexLocker lock(&m_state->mutex);
        ++m_state->m_opened;
    }

    SpeechResult<QList<VoiceInfo>> voices() override
    {
        {
            // Counted before the gate and with the lock released, so listings() already shows a
            // listing that is still blocked.
            QMutexLocker lock(&m_state->mutex);
            ++m_state->m_listings;
        }
        // This wait has no time limit and ignores interruption: a test that sets listing_gated
        // must call release_listing() for the thread to go on. A listing_failure is reported only
        // after the gate.
        if (m_state->listing_gated)
            m_state->listing_gate.acquire();
        if (m_state->listing_failure)
            return *m_state->listing_failure;
        return m_state->voices;
    }

    SpeechResult<void> select_voice(const QString &id) override
    {
        // A failure set for this step wins over the lookup, so it is reported even for a voice
        // that exists.
        if (SpeechResult<void> step = outcome_of(FakeSpeechState::Step::Select); !step)
            return step;
        for (const VoiceInfo &voice : m_state->voices) {
            if (voice.id == id) {
                m_speech.voice_id = id;
                return {};
            }
        }
        return Failure(SpeechFailure::NotInstalled, QStringLiteral("voce sconosciuta: ") + id);
    }
    SpeechResult<void> set_rate(int rate) override
    {
        // Stored before the outcome is known, so a refused rate still stays in m_speech; say()
        // does the same with its text.
        m_speech.rate = rate;
        return outcome_of(FakeSpeechState::Step::Rate);
    }
    SpeechResult<void> say(const QString &text) override
    {
        m_speech.text = text;
        return outcome_of(FakeSpeechState::Step::Say);
    }
    SpeechResult<void> wait_until_spoken(int timeout_ms) override
    {
        m_speech.timeout_ms = timeout_ms;
        {
            // Recorded before the outcome, so a speech that fails while waiting is listed too, and
            // speaking() is true while the gate is closed. One that fails at an earlier step is
            // listed only if the caller goes on to wait.
            QMutexLocker lock(&m_state->mutex);
            m_state->m_speeches.append(m_speech);
            m_state->m_speaking = true;
        }
        SpeechResult<void> outcome = outcome_of(FakeSpeechState::Step::Wait);
        const QDeadlineTimer watchdog(timeout_ms);
        // A failed step skips the gate. Otherwise each 20 ms slice that ends without a release
        // looks for an interruption first, then for the time limit: with timeout_ms 50, the third
        // slice, ending at about 60 ms, reports the timeout.
        while (outcome && m_state->gated && !m_state->gate.tryAcquire(1, 20)) {
            if (QThread::currentThread()->isInterruptionRequested())
                outcome = Failure(SpeechFailure::Interrupted, QStringLiteral("interrotta"));
            else if (watchdog.hasExpired())
                outcome = speech_timed_out(timeout_ms);
        }
        QMutexLocker lock(&m_state->mutex);
        m_state->m_speaking = false;
        return outcome;
    }
    void stop() override {}

private:
    SpeechResult<void> outcome_of(FakeSpeechState::Step step)
    {
        if (m_state->failing_step != step)
            return {};
        // Should the function return instead of throwing, the ordinary failure below is reported.
        if (m_state->throw_at_failing_step)
            m_state->throw_at_failing_step();
        return Failure(m_state->failure_kind, m_state->failure);
    }

    std::shared_ptr<FakeSpeechState> m_state;
    FakeSpeechState::Speech m_speech;
};

// The fake engine over base.
inline Services fake_speech_services(std::shared_ptr<FakeSpeechState> speech, Services base)
{
    base.speech_engine = [speech] { return std::make_unique<FakeSpeechEngine>(speech); };
    return base;
}
