#include "microphone.h"

#include "platform/background_job.h"
#include "platform/interruptible_wait.h"
#include "platform/process_exit.h"
#include "utterance_detector.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// How often the capture reads what arrived and looks whether it was asked to
// stop; short enough that closing the window is not delayed.
constexpr int kPollMs = 20;
// How often it looks whether the device it opened is still there: when a
// source goes away the audio system moves our stream to another one (even a
// speaker's monitor) without telling the stream.
constexpr int kDeviceCheckMs = 200;
// How long closing waits for the device thread before leaving it behind;
// shorter once opening has been given up on, as the device is hung then.
constexpr int kCloseWaitMs = 2000;
constexpr int kGiveUpWaitMs = 200;

const QString kDeviceGone = QStringLiteral("il microfono non è più disponibile.");

QAudioFormat capture_format()
{
    QAudioFormat format;
    format.setSampleRate(Microphone::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString describe_audio_error(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("impossibile aprire il microfono: è occupato o l'accesso è negato.");
    case QAudio::IOError:
        return QStringLiteral("errore durante la lettura dal microfono.");
    case QAudio::FatalError:
        return kDeviceGone;
    default:
        return QStringLiteral("errore del microfono.");
    }
}

bool is_present(const QByteArray &device_id)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const QAudioDevice &d) { return d.id() == device_id; });
}

} // namespace

// What the caller's thread and the device thread share.
struct Microphone::Shared {
    enum class Phase { Opening, Listening, Done };

    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Opening;
    bool finished = false; // the device thread has let go of the device
    bool heard = false;
    RecognitionKind error_kind = RecognitionFailure::Device;
    QString error;
    QByteArray utterance;

    void set_listening()
    {
        std::lock_guard lock(mutex);
        phase = Phase::Listening;
        changed.notify_all();
    }
    void set_done(const RecognitionResult<QByteArray> &outcome)
    {
        std::lock_guard lock(mutex);
        phase = Phase::Done;
        heard = outcome.ok();
        if (!heard)
            error_kind = outcome.kind();
        error = outcome.message();
        utterance = outcome.ok() ? outcome.value() : QByteArray();
        changed.notify_all();
    }
    void set_finished()
    {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
};

namespace {

const QString kInterrupted = QStringLiteral("ascolto interrotto.");

// Listens until the utterance is complete, the device fails or goes, or the
// caller asks to stop (by interrupting the device thread).
Failure<RecognitionFailure> device_failure(QString reason)
{
    return Failure(RecognitionFailure::Device, std::move(reason));
}

Failure<RecognitionFailure> interrupted()
{
    return Failure(RecognitionFailure::Interrupted, kInterrupted);
}

RecognitionResult<QByteArray> listen(QAudioSource &source, QIODevice *device_io,
                                     const QByteArray &device_id)
{
    // Qt deletes the device behind the QIODevice on a fatal stream error.
    QPointer<QIODevice> input = device_io;
    UtteranceDetector detector(Microphone::kSampleRate);
    QString failure;
    InterruptibleWait wait(kPollMs);
    const auto fail = [&](const QString &reason) {
        failure = reason;
        wait.quit();
    };
    const auto take = [&] {
        if (input && detector.feed(input->readAll()))
            wait.quit();
    };
    int since_check_ms = 0;
    wait.on_poll([&] {
        if (!input || source.error() != QAudio::NoError) {
            fail(input ? describe_audio_error(source.error()) : kDeviceGone);
            return;
        }
        since_check_ms += kPollMs;
        if (since_check_ms >= kDeviceCheckMs) {
            since_check_ms = 0;
            if (!is_present(device_id)) {
                fail(kDeviceGone);
                return;
            }
        }
        take();
    });
    QObject::connect(input, &QIODevice::readyRead, wait.context(), take);
    if (wait.run() == InterruptibleWait::End::Interrupted)
        return interrupted();
    if (!failure.isNull())
        return device_failure(failure);
    // What was heard last may have come from wherever the stream was moved.
    if (!is_present(device_id))
        return device_failure(kDeviceGone);
    return detector.utterance();
}

void run_device(Microphone::Shared &shared)
{
    RecognitionResult<QByteArray> outcome = interrupted();
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            shared.set_done(
                device_failure(QStringLiteral("nessun microfono disponibile nel sistema.")));
            shared.set_finished();
            return;
        }
        QAudioSource source(device, capture_format());
        QIODevice *input = source.start();
        if (!input || source.error() != QAudio::NoError) {
            outcome = device_failure(describe_audio_error(source.error()));
        } else if (!QThread::currentThread()->isInterruptionRequested()) {
            shared.set_listening();
            outcome = listen(source, input, device.id());
        }
        source.stop();
    }
    // Released by now: the caller learns the outcome with the device closed.
    shared.set_done(outcome);
    shared.set_finished();
}

} // namespace

Microphone::Microphone(int open_timeout_ms)
    : m_open_timeout_ms(open_timeout_ms)
{
}

Microphone::~Microphone()
{
    close();
}

RecognitionResult<void> Microphone::open()
{
    close();
    m_shared = std::make_shared<Shared>();
    m_thread = background::make_thread([shared = m_shared] { run_device(*shared); },
                                       [shared = m_shared](const QString &reason) {
                                           // The device was let go of as the failure unwound.
                                           shared->set_done(
                                               Failure(RecognitionFailure::Unexpected, reason));
                                           shared->set_finished();
                                       });
    m_thread->start();

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_open_timeout_ms);
    std::unique_lock lock(m_shared->mutex);
    while (m_shared->phase == Shared::Phase::Opening) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            lock.unlock();
            release(kGiveUpWaitMs);
            return interrupted();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            release(kGiveUpWaitMs);
            return device_failure(QStringLiteral("il sistema audio non risponde: il microfono "
                                                 "non si è aperto entro %1 secondi.")
                                      .arg(m_open_timeout_ms / 1000));
        }
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
    if (m_shared->phase == Shared::Phase::Done) {
        Failure<RecognitionKind> failure{m_shared->error_kind, m_shared->error};
        lock.unlock();
        close();
        return failure;
    }
    return {};
}

RecognitionResult<QByteArray> Microphone::capture()
{
    if (!m_shared)
        return device_failure(QStringLiteral("il microfono non è aperto."));
    std::unique_lock lock(m_shared->mutex);
    while (m_shared->phase != Shared::Phase::Done) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            m_thread->requestInterruption();
            return interrupted();
        }
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(kPollMs));
    }
    if (!m_shared->heard)
        return Failure(m_shared->error_kind, m_shared->error);
    return m_shared->utterance;
}

void Microphone::close() noexcept
{
    release(kCloseWaitMs);
}

void Microphone::release(int wait_ms) noexcept
{
    if (!m_thread)
        return;
    m_thread->requestInterruption();
    // At close, no longer than what is left of the program's one deadline.
    if (process_exit::shutting_down())
        wait_ms = int(std::min<qint64>(wait_ms, process_exit::stop_deadline().remainingTime()));
    bool finished = false;
    {
        std::unique_lock lock(m_shared->mutex);
        finished = m_shared->changed.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                              [this] { return m_shared->finished; });
    }
    if (finished) {
        m_thread->wait();
        m_thread.reset();
    } else {
        // Blocked in the audio system: it lets go of the device by itself
        // if the call ever returns, and the process ends without waiting.
        background::abandon(std::move(m_thread));
    }
    m_shared.reset();
}
