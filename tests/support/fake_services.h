/*
 * Builds Services from scripted fakes. no_services() supplies a probe that reports no network and
 * factories that yield null; fake_services() then replaces the probe and the translation client
 * over the base it is given. The clients share one FakeTranslationState with the test, which sets
 * the answers, may hold calls at a gate and reads back what was asked.
 */
#pragma once

#include "app/services.h"
#include "speech/speech_engine.h"
#include "speech/speech_recognizer.h"
#include "translation/translation_client.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>

class FakeProbe final : public ConnectivityProbe {
public:
    explicit FakeProbe(bool reachable)
        : m_reachable(reachable)
    {
    }
    Connectivity check() override
    {
        if (m_reachable)
            return {};
        return Failure(NetworkFailure::Network, QStringLiteral("rete assente"));
    }

private:
    bool m_reachable;
};

// Shared between a test and the fake clients its jobs create.
struct FakeTranslationState {
    struct Call {
        QString text, from, to;
    };
    // Default: brackets the chunk, so joins and chunk order are visible.
    std::function<TranslationResult(const QString &text, int call)> answer =
        [](const QString &text, int) { return TranslationResult('<' + text + '>'); };
    bool gated = false; // when set, each call waits for one release()
    QSemaphore gate;

    // Permits accumulate: release(2) ahead of time lets the next two gated calls pass without
    // waiting.
    void release(int n = 1) { gate.release(n); }
    QList<Call> calls() const
    {
        QMutexLocker lock(&mutex);
        return m_calls;
    }

    // Guards m_calls but not answer or gated, so set those before a job starts.
    mutable QMutex mutex;
    QList<Call> m_calls;
};

class FakeTranslationClient final : public TranslationClient {
public:
    explicit FakeTranslationClient(std::shared_ptr<FakeTranslationState> state)
        : m_state(std::move(state))
    {
    }

    TranslationResult translate(const QString &text, const QString &from,
                                const QString &to) override
    {
        int call = 0;
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->m_calls.append({text, from, to});
            // Numbers calls from 1 across all clients on this state: after two calls the next gets
            // 3, even from a new client. Reading the size under the same lock as the append keeps
            // concurrent calls from sharing a number.
            call = int(m_state->m_calls.size());
        }
        if (m_state->gated) {
            // An interrupted call takes no permit and never reaches answer, but it stays in
            // m_calls.
            while (!m_state->gate.tryAcquire(1, 20)) {
                if (QThread::currentThread()->isInterruptionRequested())
                    return Failure(TranslationFailure::Interrupted, QStringLiteral("interrotta"));
            }
        }
        // Runs on the caller's thread with the mutex released, so answer can use calls() without
        // deadlocking.
        return m_state->answer(text, call);
    }

private:
    std::shared_ptr<FakeTranslationState> m_state;
};

// Services that touch nothing real: no speech engine, no recognizer.
inline Services no_services()
{
    Services s;
    s.connectivity_probe = [] { return std::make_unique<FakeProbe>(false); };
    s.translation_client = []() -> std::unique_ptr<TranslationClient> { return nullptr; };
    s.speech_recognizer = []() -> std::unique_ptr<SpeechRecognizer> { return nullptr; };
    s.speech_engine = []() -> std::unique_ptr<SpeechEngine> { return nullptr; };
    s.ocr_engine = []() -> std::unique_ptr<OcrEngine> { return nullptr; };
    return s;
}

// A fixed probe outcome and the fake translation client over base.
inline Services fake_services(bool connected, std::shared_ptr<FakeTranslationState> translation,
                              Services base = no_services())
{
    base.connectivity_probe = [connected] { return std::make_unique<FakeProbe>(connected); };
    base.translation_client = [translation] {
        return std::make_unique<FakeTranslationClient>(translation);
    };
    return base;
}
