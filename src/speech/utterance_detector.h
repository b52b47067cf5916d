#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

// How one utterance is cut out of the microphone's stream. Whether a frame
// holds voice is WebRTC's voice detector's call (it adapts its noise model to
// the room by itself); these rules on top follow what speech recognizers
// commonly use, so that dictation feels like them.
namespace utterance_tuning {
// The voice detector decides on 10 ms frames, the size it works on natively.
inline constexpr int kFrameMs = 10;
// Shorter bursts (a click, a cough, a door) are not speech and are dropped.
inline constexpr int kMinSpeechMs = 300;
// A pause this long ends the utterance; shorter gaps between words do not.
inline constexpr int kEndSilenceMs = 800;
// Audio kept before the first voiced frame, so a soft onset is not clipped.
inline constexpr int kKeepBeforeMs = 500;
// Audio kept after the last voiced frame, for the same reason at the end.
inline constexpr int kKeepAfterMs = 500;
// Longest utterance, margins included: the service takes at most one minute of
// audio per request and refuses all of a longer one, so speech that goes on
// is cut here, safely under that, and what was heard is sent.
inline constexpr int kMaxUtteranceMs = 50000;
} // namespace utterance_tuning

// Finds one utterance in 16-bit mono PCM fed in pieces of any size: waits for
// speech with no time-out and completes when the speaker pauses, or once the
// utterance reaches its longest. Pure: no
// device, no clock; the outcome depends only on the samples.
class UtteranceDetector {
public:
    explicit UtteranceDetector(int sample_rate = 16000);
    ~UtteranceDetector();
    UtteranceDetector(const UtteranceDetector &) = delete;
    UtteranceDetector &operator=(const UtteranceDetector &) = delete;

    // Returns true once the utterance is complete; later input is ignored.
    bool feed(QByteArrayView pcm);
    bool complete() const;

    // The utterance with its margins; empty until complete.
    QByteArray utterance() const;

    // Positions in samples since the first fed, for measurements: where the
    // last voiced frame ended, and how much has been fed.
    qint64 speech_end_sample() const;
    qint64 samples_fed() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
