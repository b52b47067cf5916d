#pragma once

#include "speech_recognizer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <memory>

// The default microphone, one utterance at a time (see Microphone).
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    virtual RecognitionResult<void> open() = 0;
    virtual RecognitionResult<QByteArray> capture() = 0;
    virtual void close() noexcept = 0;
};

// The audio half of dictation: microphone capture with voice detection, and
// FLAC encoding. Its libraries (the audio system's, WebRTC's, FLAC's) are
// needed only once the user dictates.
struct DictationAudio {
    // Changes whenever this table or the types it passes change.
    static constexpr int kVersion = 2;

    std::unique_ptr<AudioCapture> (*make_microphone)();
    RecognitionResult<QByteArray> (*encode_flac)(const QByteArray &pcm, int sample_rate);
};

// What a loaded module asks of the program: the state of its shutdown
// (platform/process_exit.h), which must be the program's one copy.
struct DictationAudioHost {
    QDeadlineTimer (*stop_deadline)();
    bool (*shutting_down)();
    void (*note_abandoned)();
};

// The table, from wherever this build keeps it: linked in, or (the program on
// Linux) a module loaded at the first call, so that start-up neither loads
// nor maps those libraries. Fails with an Italian reason when the module is
// missing or does not match (Unavailable). Thread-safe.
RecognitionResult<const DictationAudio *> dictation_audio_table();

// The table as linked into this binary (the module and linked builds).
const DictationAudio &linked_dictation_audio();
