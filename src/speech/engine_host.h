#pragma once

#include "speech_engine.h"

#include <chrono>
#include <functional>
#include <memory>

// Opening a speech engine may hang in the platform's speech service (a
// broken SAPI voice, an unresponsive daemon). Engines are therefore opened
// and used on a thread of their own, and the opening is given a bound: when
// the engine has not come up by then, the caller gets the reason at once and
// the thread is left behind (the process ends without tearing it down).

// A few seconds: far longer than any engine here takes to open, even on a
// busy machine.
inline constexpr std::chrono::milliseconds kEngineOpenBound{8000};

// The bound in force: kEngineOpenBound unless a test set another.
std::chrono::milliseconds engine_open_bound();
void set_engine_open_bound(std::chrono::milliseconds bound);

// Threads whose engine did not come up in time and that have not ended yet.
int engine_threads_left_behind();

// The Italian reason given when no engine came up within `bound`.
QString engine_open_timed_out_reason(std::chrono::milliseconds bound);

// Opens an engine through the installed services on a thread of its own and
// runs `work` with it there. Blocks the calling thread (never the GUI
// thread) until `work` has returned; a request to interrupt the calling
// thread is passed on to that thread. `work` runs only if the engine came up
// within engine_open_bound().
SpeechResult<void> run_with_engine(const std::function<SpeechResult<void>(SpeechEngine &)> &work);

// An engine opened in the background and held until this goes, without ever
// making the thread that owns it wait for the opening. Its destructor waits a
// moment for the engine to close, then leaves it behind.
class HeldSpeechEngine {
public:
    HeldSpeechEngine();
    ~HeldSpeechEngine();
    HeldSpeechEngine(const HeldSpeechEngine &) = delete;
    HeldSpeechEngine &operator=(const HeldSpeechEngine &) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
