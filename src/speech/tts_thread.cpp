#include "tts_thread.h"

#include "engine_host.h"
#include "platform/unexpected_failure.h"
#include "speech_engine.h"
#include "speech_rate.h"
#include "voice_catalog.h"

#include <algorithm>
#include <limits>

namespace {

// A backend without audio output never reports the end of speech. Allow
// about three times as long as the slowest pace would take, plus a margin
// for the engine to start.
constexpr double kCharsPerSecondAtNormalSpeed = 8.0; // 2.7 at the minimum speed
constexpr double kWatchdogFactor = 3.0;
constexpr double kWatchdogMarginMs = 15000.0;

int speech_watchdog_ms(qsizetype characters, int speed)
{
    const double chars_per_second =
        kCharsPerSecondAtNormalSpeed * std::clamp(speed, kMinSpeed, kMaxSpeed) / kNormalSpeed;
    const double ms =
        kWatchdogMarginMs + kWatchdogFactor * 1000.0 * double(characters) / chars_per_second;
    return int(std::min(ms, double(std::numeric_limits<int>::max())));
}

} // namespace

QString speech_error_message(const QString &reason)
{
    return QStringLiteral("Errore sintesi vocale: ") + reason;
}

TTSThread::TTSThread(QString text, QString voice_id, int voice_speed)
    : text(std::move(text))
    , voice_id(std::move(voice_id))
    , voice_speed(voice_speed)
{
}

void TTSThread::run()
{
    SpeechResult<void> spoken;
    try {
        spoken = speak();
    } catch (...) {
        spoken = Failure(SpeechFailure::Unexpected, unexpected_failure_reason());
    }
    // Asked to stop by a closing window: the window no longer listens.
    if (isInterruptionRequested())
        return;
    if (!spoken) {
        emit error(speech_error_message(spoken.message()));
        return;
    }
    emit finished();
}

SpeechResult<void> TTSThread::speak()
{
    // Opened and used on a thread of its own: an engine that never comes up
    // fails this job after a bound instead of holding it for ever.
    return run_with_engine([this](SpeechEngine &engine) {
        SpeechResult<void> spoken = engine.select_voice(voice_id);
        // The voice chosen from the kept listing is gone: list afresh next time.
        if (!spoken && spoken.kind() == SpeechFailure::NotInstalled)
            VoiceCatalog::mark_stale();
        if (spoken)
            spoken = engine.set_rate(voice_speed);
        if (spoken)
            spoken = engine.say(text);
        if (spoken)
            spoken = engine.wait_until_spoken(speech_watchdog_ms(text.size(), voice_speed));
        engine.stop();
        return spoken;
    });
}
