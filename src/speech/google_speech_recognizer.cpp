/*
 * Runs a dictation from microphone to text: open_microphone prepares the device, capture_utterance
 * records through it, and transcribe encodes the recording, posts it and has the answer parsed.
 * Capturing needs an open microphone, while transcribing depends only on the utterance it is
 * given. The audio functions come from the table returned by dictation_audio_table, whose failure
 * is passed on to the caller.
 */
#include "google_speech_recognizer.h"

#include "dictation_audio_api.h"
#include "microphone.h"
#include "platform/http_client.h"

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

RecognitionResult<void> GoogleSpeechRecognizer::open_microphone()
{
    // Settings are checked before the device is touched, so a missing key is reported before the
    // user speaks in vain.
    if (auto problem = m_settings.problem())
        return *problem;
    const RecognitionResult<const DictationAudio *> audio = dictation_audio_table();
    if (!audio)
        return audio.failure();
    std::unique_ptr<AudioCapture> microphone = (*audio)->make_microphone();
    // The microphone is stored only once it has opened; on failure the local pointer destroys it
    // and m_microphone stays as it was.
    if (RecognitionResult<void> opened = microphone->open(); !opened)
        return opened;
    m_microphone = std::move(microphone);
    return {};
}

RecognitionResult<Utterance> GoogleSpeechRecognizer::capture_utterance()
{
    if (!m_microphone)
        return Failure(RecognitionFailure::Device, QStringLiteral("il microfono non è aperto."));
    RecognitionResult<QByteArray> pcm = m_microphone->capture();
    if (!pcm)
        return pcm.failure();
    // The rate travels with the samples, because the encoder and the request body must both state
    // the same one.
    return Utterance{std::move(pcm).value(), Microphone::kSampleRate};
}

Transcription GoogleSpeechRecognizer::transcribe(const Utterance &utterance,
                                                 const QString &lang_code)
{
    if (auto problem = m_settings.problem())
        return *problem;
    const RecognitionResult<const DictationAudio *> audio = dictation_audio_table();
    if (!audio)
        return audio.failure();
    const RecognitionResult<QByteArray> flac =
        (*audio)->encode_flac(utterance.pcm, utterance.sample_rate);
    if (!flac)
        return flac.failure();

    // Created at the first request and kept for later ones.
    if (!m_session)
        m_session = std::make_unique<HttpSession>();
    const OutgoingRequest request{
        m_settings.url,
        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")},
         {QByteArrayLiteral("X-Goog-Api-Key"), m_settings.key}},
        m_timeout_ms};

    const HttpResult answer = post_and_wait(
        *m_session, request,
        build_recognize_body(*flac, utterance.sample_rate, speech_language_tag(lang_code)));
    // Only a request that got no HTTP answer fails here; error statuses go on to the parser, which
    // reads their body.
    if (!answer)
        return answer.failure();
    return parse_recognize_answer(answer->status, answer->body);
}

// Does nothing when no microphone is held, so it can be called repeatedly, and the destructor
// relies on that.
void GoogleSpeechRecognizer::release_microphone() noexcept
{
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
}
