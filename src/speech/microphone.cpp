#include "microphone.h"

#include "utterance_detector.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QEventLoop>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

namespace {

// How often the capture loop reads what arrived and looks whether its thread
// was asked to stop; short enough that closing the window is not delayed.
constexpr int kPollMs = 20;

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
        return QStringLiteral("il microfono non è più disponibile.");
    default:
        return QStringLiteral("errore del microfono.");
    }
}

} // namespace

Microphone::Microphone() = default;

Microphone::~Microphone()
{
    close();
}

Result<void> Microphone::open()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return Failure(QStringLiteral("nessun microfono disponibile nel sistema."));
    m_source = std::make_unique<QAudioSource>(device, capture_format());
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        const QString reason = describe_audio_error(m_source->error());
        close();
        return Failure(reason);
    }
    return {};
}

Result<void> Microphone::capture(UtteranceDetector &detector)
{
    if (!m_input)
        return Failure(QStringLiteral("il microfono non è aperto."));
    Result<void> outcome;
    QEventLoop loop;
    const auto take = [&] {
        if (detector.feed(m_input->readAll()))
            loop.quit();
    };
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            outcome = Failure(QStringLiteral("ascolto interrotto."));
            loop.quit();
        } else if (m_source->error() != QAudio::NoError) {
            outcome = Failure(describe_audio_error(m_source->error()));
            loop.quit();
        } else {
            take();
        }
    });
    QObject::connect(m_input, &QIODevice::readyRead, &loop, take);
    poll.start();
    loop.exec();
    QObject::disconnect(m_input, nullptr, &loop, nullptr);
    return outcome;
}

void Microphone::close() noexcept
{
    // The outcome has been reported by now; nothing here may raise another.
    try {
        if (m_source)
            m_source->stop();
        m_input = nullptr;
        m_source.reset();
    } catch (...) {
        m_input = nullptr;
        (void)m_source.release();
    }
}
