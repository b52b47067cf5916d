/*
 * Binds the microphone and the FLAC encoder to the function table that dictation calls through,
 * with a thin adapter giving Microphone the AudioCapture interface.
 */
#include "dictation_audio_api.h"
#include "flac_encoding.h"
#include "microphone.h"

namespace {

class MicrophoneCapture final : public AudioCapture {
public:
    RecognitionResult<void> open() override { return m_microphone.open(); }
    RecognitionResult<QByteArray> capture() override { return m_microphone.capture(); }
    void close() noexcept override { m_microphone.close(); }

private:
    Microphone m_microphone;
};

std::unique_ptr<AudioCapture> make_microphone()
{
    return std::make_unique<MicrophoneCapture>();
}

} // namespace

const DictationAudio &linked_dictation_audio()
{
    // Static, because callers keep the pointer for the life of the process.
    static const DictationAudio table{&make_microphone, &encode_flac};
    return table;
}
