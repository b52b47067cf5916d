#include "google_speech_recognizer.h"

#include "flac_encoding.h"
#include "microphone.h"
#include "platform/network_wait.h"
#include "utterance_detector.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

GoogleSpeechRecognizer::GoogleSpeechRecognizer(SpeechSettings settings, int request_timeout_ms)
    : m_settings(std::move(settings))
    , m_timeout_ms(request_timeout_ms)
{
}

GoogleSpeechRecognizer::~GoogleSpeechRecognizer()
{
    release_microphone();
}

bool GoogleSpeechRecognizer::open_microphone(QString *error)
{
    if (const QString problem = m_settings.problem(); !problem.isNull()) {
        *error = problem;
        return false;
    }
    auto microphone = std::make_unique<Microphone>();
    if (!microphone->open(error))
        return false;
    m_microphone = std::move(microphone);
    return true;
}

bool GoogleSpeechRecognizer::capture_utterance(Utterance *utterance, QString *error)
{
    if (!m_microphone) {
        *error = QStringLiteral("il microfono non è aperto.");
        return false;
    }
    UtteranceDetector detector(Microphone::kSampleRate);
    switch (m_microphone->capture(detector, error)) {
    case Microphone::Capture::Complete:
        utterance->pcm = detector.utterance();
        utterance->sample_rate = Microphone::kSampleRate;
        return true;
    case Microphone::Capture::Interrupted:
        *error = QStringLiteral("ascolto interrotto.");
        return false;
    case Microphone::Capture::Failed:
        break;
    }
    return false;
}

RecognitionOutcome GoogleSpeechRecognizer::transcribe(const Utterance &utterance,
                                                      const QString &lang_code)
{
    if (const QString problem = m_settings.problem(); !problem.isNull())
        return {RecognitionOutcome::Kind::OtherFailure, problem};
    QString error;
    const QByteArray flac = encode_flac(utterance.pcm, utterance.sample_rate, &error);
    if (flac.isEmpty())
        return {RecognitionOutcome::Kind::OtherFailure, error};

    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(m_settings.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_settings.key);
    request.setTransferTimeout(m_timeout_ms);

    const NetworkOutcome outcome = post_and_wait(
        *m_manager, request,
        build_recognize_body(flac, utterance.sample_rate, speech_language_tag(lang_code)));
    if (!outcome.transport_error.isNull())
        return {RecognitionOutcome::Kind::RequestFailed, outcome.transport_error};
    return parse_recognize_answer(outcome.status, outcome.body);
}

void GoogleSpeechRecognizer::release_microphone() noexcept
{
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
}
