/*
 * Scripts OCR results for tests and records what each job asked for. The engine keeps the shared
 * state alive through a shared_ptr, so a test can still read codes() and sizes() once the engine
 * is gone. Set answer and gated before a job starts, since recognize() reads them without the
 * mutex.
 */
#pragma once

#include "ocr/ocr_engine.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

// Shared between a test and the fake engines its jobs create.
struct FakeOcrState {
    std::function<OcrResult(const QImage &)> answer = [](const QImage &) {
        return OcrResult(QStringLiteral("testo dell'immagine"));
    };
    bool gated = false; // when set, each recognition waits for one release()
    QSemaphore gate;

    void release(int n = 1) { gate.release(n); }
    QStringList codes() const
    {
        QMutexLocker lock(&mutex);
        return m_codes;
    }
    QList<QSize> sizes() const
    {
        QMutexLocker lock(&mutex);
        return m_sizes;
    }

    // Guards m_codes and m_sizes; mutable so that the const getters can lock it.
    mutable QMutex mutex;
    QStringList m_codes;  // the language of each prepare()
    QList<QSize> m_sizes; // the picture of each recognize()
};

class FakeOcrEngine final : public OcrEngine {
public:
    explicit FakeOcrEngine(std::shared_ptr<FakeOcrState> state)
        : m_state(std::move(state))
    {
    }

    OcrReady prepare(const QString &language_code, const QString &) override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->m_codes.append(language_code);
        return {};
    }

    OcrResult recognize(const QImage &picture, const OcrMonitor &monitor) override
    {
        {
            // The inner scope drops the lock before the gate, so sizes() does not block while a
            // recognition is held.
            QMutexLocker lock(&m_state->mutex);
            m_state->m_sizes.append(picture.size());
        }
        if (monitor.progress)
            monitor.progress(40);
        if (m_state->gated) {
            // Waiting in 20 ms slices lets a held job notice an interruption request.
            while (!m_state->gate.tryAcquire(1, 20)) {
                if (QThread::currentThread()->isInterruptionRequested())
                    return Failure(OcrFailure::Interrupted, QStringLiteral("interrotto."));
            }
        }
        return m_state->answer(picture);
    }

private:
    std::shared_ptr<FakeOcrState> m_state;
};
