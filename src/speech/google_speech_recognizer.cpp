#include "google_speech_recognizer.h"

#include "flac_encoding.h"
#include "microphone.h"
#include "platform/network_wait.h"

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

bool GoogleSpeechRecognizer::supports_language(const QString &lang_code) const
{
    return speech_language_supported(lang_code);
}

Result<void> GoogleSpeechRecognizer::open_microphone()
{
    if (const QString problem = m_settings.problem(); !problem.isNull())
        return Failure(problem);
    auto microphone = std::make_unique<Microphone>();
    if (Result<void> opened = microphone->open(); !opened)
        return opened;
    m_microphone = std::move(microphone);
    return {};
}

Result<Utterance> GoogleSpeechRecognizer::capture_utterance()
{
    if (!m_microphone)
        return Failure(QStringLiteral("il microfono non è aperto."));
    Result<QByteArray> pcm = m_microphone->capture();
    if (!pcm)
        return Failure(pcm.error());
    return Utterance{std::move(pcm).value(), Microphone::kSampleRate};
}

Transcription GoogleSpeechRecognizer::transcribe(const Utterance &utterance,
                                                 const QString &lang_code)
{
    const auto other = [](const QString &reason) {
        return Failure(RecognitionFailure{RecognitionFailure::Kind::Other, reason});
    };
    if (const QString problem = m_settings.problem(); !problem.isNull())
        return other(problem);
    const Result<QByteArray> flac = encode_flac(utterance.pcm, utterance.sample_rate);
    if (!flac)
        return other(flac.error());

    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(m_settings.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/json; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("X-Goog-Api-Key"), m_settings.key);
    request.setTransferTimeout(m_timeout_ms);

    const NetworkOutcome outcome = post_and_wait(
        *m_manager, request,
        build_recognize_body(*flac, utterance.sample_rate, speech_language_tag(lang_code)));
    if (!outcome.transport_error.isNull())
        return Failure(
            RecognitionFailure{RecognitionFailure::Kind::RequestFailed, outcome.transport_error});
    return parse_recognize_answer(outcome.status, outcome.body);
}

void GoogleSpeechRecognizer::release_microphone() noexcept
{
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
}
