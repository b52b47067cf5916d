/*
 * Cuts one utterance out of a stream of 16-bit samples with a small state machine run frame by
 * frame. feed() gathers bytes until a frame is whole, then on_frame() asks WebRTC whether it holds
 * voice; voice moves Waiting to Speaking, and a long enough pause or the length limit leads to
 * Complete. The byte offsets into the history hold throughout Speaking because nothing is cut from
 * its front in that phase. Complete is final, so the next utterance needs a new detector.
 */
#include "utterance_detector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

namespace {

using namespace utterance_tuning;

constexpr int kBytesPerSample = 2;

enum class Phase { Waiting, Speaking, Complete };

} // namespace

struct UtteranceDetector::State {
    int sample_rate;
    // At 16000 Hz a frame is 160 samples (320 bytes) and a millisecond is 32 bytes.
    int frame_samples;
    int bytes_per_ms;
    std::unique_ptr<webrtc::AudioProcessing> apm;
    webrtc::AudioFrame frame;

    Phase phase = Phase::Waiting;
    QByteArray pending;        // the start of a frame not yet complete
    QByteArray history;        // Waiting: the last kKeepBeforeMs; Speaking: all since then
    qint64 history_origin = 0; // sample index of history[0]
    qsizetype speech_start = 0;
    qsizetype voice_end = 0;
    int silence_ms = 0;
    QByteArray utterance;
    qint64 speech_end_sample = -1;
    qint64 samples_fed = 0;

    explicit State(int rate)
        : sample_rate(rate)
        , frame_samples(rate * kFrameMs / 1000)
        , bytes_per_ms(rate / 1000 * kBytesPerSample)
        , apm(webrtc::AudioProcessing::Create())
    {
        apm->voice_detection()->Enable(true);
        apm->voice_detection()->set_frame_size_ms(kFrameMs);
    }

    bool is_speech(const int16_t *samples);
    void on_frame(const char *bytes);
    void end_of_pause();
    void end_at_limit();
    void keep_only_last(qsizetype bytes);
};

// A frame WebRTC fails to process counts as silence.
bool UtteranceDetector::State::is_speech(const int16_t *samples)
{
    frame.UpdateFrame(0, 0, samples, size_t(frame_samples), sample_rate,
                      webrtc::AudioFrame::kNormalSpeech, webrtc::AudioFrame::kVadUnknown, 1);
    return apm->ProcessStream(&frame) == webrtc::AudioProcessing::kNoError &&
           apm->voice_detection()->stream_has_voice();
}

void UtteranceDetector::State::keep_only_last(qsizetype bytes)
{
    const qsizetype drop = std::max<qsizetype>(0, history.size() - bytes);
    history.remove(0, drop);
    // The origin moves with the cut, so origin plus offset remains a position in the whole stream:
    // dropping 320 bytes adds 160 samples.
    history_origin += drop / kBytesPerSample;
}

void UtteranceDetector::State::on_frame(const char *bytes)
{
    int16_t samples[webrtc::AudioFrame::kMaxDataSizeSamples];
    std::memcpy(samples, bytes, size_t(frame_samples) * kBytesPerSample);
    const bool speech = is_speech(samples);
    history.append(bytes, frame_samples * kBytesPerSample);

    if (phase == Phase::Waiting) {
        if (!speech) {
            keep_only_last(qsizetype(kKeepBeforeMs) * bytes_per_ms);
            return;
        }
        phase = Phase::Speaking;
        // The voiced frame is already appended, so its start lies one frame back: with a full
        // margin at 16 kHz, 16320 - 320 = 16000.
        speech_start = history.size() - frame_samples * kBytesPerSample;
        voice_end = history.size();
        silence_ms = 0;
        return;
    }
    if (speech) {
        voice_end = history.size();
        silence_ms = 0;
    } else {
        silence_ms += kFrameMs;
        if (silence_ms >= kEndSilenceMs) {
            end_of_pause();
            return;
        }
    }
    // Measured on the whole history, leading margin included: 1,600,000 bytes at 16 kHz.
    if (history.size() >= qsizetype(kMaxUtteranceMs) * bytes_per_ms)
        end_at_limit();
}

void UtteranceDetector::State::end_at_limit()
{
    phase = Phase::Complete;
    utterance = history.left(qsizetype(kMaxUtteranceMs) * bytes_per_ms);
    speech_end_sample = history_origin + voice_end / kBytesPerSample;
    history.clear();
}

void UtteranceDetector::State::end_of_pause()
{
    // Gaps between voiced frames count too: two 10 ms frames 400 ms apart span 420 ms and pass.
    const qsizetype span_ms = (voice_end - speech_start) / bytes_per_ms;
    if (span_ms < kMinSpeechMs) {
        // Too short to be speech: listen on, with the usual margin.
        phase = Phase::Waiting;
        // The 800 ms of silence since the burst exceeds the 500 ms kept, so the burst itself drops
        // out.
        keep_only_last(qsizetype(kKeepBeforeMs) * bytes_per_ms);
        return;
    }
    phase = Phase::Complete;
    // The pause has already put 800 ms after voice_end, enough for the 500 ms trailing margin.
    utterance = history.left(std::min(history.size(), voice_end + kKeepAfterMs * bytes_per_ms));
    speech_end_sample = history_origin + voice_end / kBytesPerSample;
    history.clear();
}

UtteranceDetector::UtteranceDetector(int sample_rate)
    : m_state(std::make_unique<State>(sample_rate))
{
}

UtteranceDetector::~UtteranceDetector() = default;

bool UtteranceDetector::feed(QByteArrayView pcm)
{
    if (m_state->phase == Phase::Complete)
        return true;
    m_state->pending.append(pcm.data(), pcm.size());
    const qsizetype frame_bytes = qsizetype(m_state->frame_samples) * kBytesPerSample;
    qsizetype used = 0;
    while (m_state->pending.size() - used >= frame_bytes && m_state->phase != Phase::Complete) {
        m_state->on_frame(m_state->pending.constData() + used);
        used += frame_bytes;
        m_state->samples_fed += m_state->frame_samples;
    }
    if (m_state->phase == Phase::Complete) {
        m_state->pending.clear();
        return true;
    }
    // Whole frames go in one removal after the loop; a partial one waits for the next call.
    // Feeding 500 bytes at 16 kHz uses 320 and keeps 180.
    m_state->pending.remove(0, used);
    return false;
}

bool UtteranceDetector::complete() const
{
    return m_state->phase == Phase::Complete;
}

QByteArray UtteranceDetector::utterance() const
{
    return m_state->utterance;
}

qint64 UtteranceDetector::speech_end_sample() const
{
    return m_state->speech_end_sample;
}

qint64 UtteranceDetector::samples_fed() const
{
    // Counts whole frames processed, not bytes still pending, and stops at completion.
    return m_state->samples_fed;
}
