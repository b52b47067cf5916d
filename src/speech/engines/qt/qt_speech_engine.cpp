/*
 * Speaks through QTextToSpeech and turns its states and errors into results. Listing gives each
 * voice an id that contains the serialized QVoice, and selecting decodes that id, so it also works
 * in another instance. say() only starts the speech: m_speaking records that a text is pending and
 * m_started that the engine has reached Speaking, which lets wait_until_spoken tell the end of
 * this text from the idle state before it. An interruption or a timeout stops the speech.
 */
#include "qt_speech_engine.h"

#include "platform/interruptible_wait.h"
#include "platform/service_words.h"
#include "speech/speech_rate.h"
#include "speech/voice_order.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

namespace {

// flite in Qt 6.4 fails with "Audio streaming error." and crashes at exit.
QString pick_engine(const QString &wanted)
{
    // A name given by the caller is used as it is; the exclusions below apply only to the
    // automatic choice.
    if (!wanted.isEmpty())
        return wanted;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString &engine : engines) {
        if (engine != QLatin1String("flite") && engine != QLatin1String("mock"))
            return engine;
    }
    // With an empty name the constructor creates no QTextToSpeech, and ready() then reports
    // Unavailable.
    return {};
}

// QVoice has no public id, but it streams with its engine data, which lets a
// fresh instance on another thread select exactly that voice again.
QString voice_id(const QVoice &voice)
{
    // The stream is binary; Base64 turns it into plain characters that a QString can carry, and
    // voice_from_id reverses the steps.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << voice;
    return QString::fromLatin1(bytes.toBase64());
}

// An Italian sentence for what failed, of the kind callers decide on; Qt's
// own words (English) follow only as a quoted detail.
Failure<SpeechFailure> engine_error(const QTextToSpeech &tts)
{
    // Playback and NoError keep this kind, and NoError keeps the general sentence too.
    SpeechFailure kind = SpeechFailure::Engine;
    QString sentence = QStringLiteral("il motore di sintesi vocale ha segnalato un errore");
    switch (tts.errorReason()) {
    case QTextToSpeech::ErrorReason::Initialization:
        kind = SpeechFailure::Unreachable;
        sentence = QStringLiteral("il motore di sintesi vocale non si è avviato");
        break;
    case QTextToSpeech::ErrorReason::Configuration:
        kind = SpeechFailure::Refused;
        sentence = QStringLiteral("il motore di sintesi vocale ha rifiutato la voce, la lingua o "
                                  "la velocità");
        break;
    case QTextToSpeech::ErrorReason::Input:
        kind = SpeechFailure::Refused;
        sentence = QStringLiteral("il motore di sintesi vocale ha rifiutato il testo");
        break;
    case QTextToSpeech::ErrorReason::Playback:
        sentence = QStringLiteral("errore nella riproduzione dell'audio");
        break;
    case QTextToSpeech::ErrorReason::NoError:
        break;
    }
    const QString detail = tts.errorString().trimmed();
    if (!detail.isEmpty())
        sentence += QStringLiteral(" (") + quoted_service_words(detail) + u')';
    return Failure(kind, sentence);
}

std::optional<QVoice> voice_from_id(const QString &id)
{
    // Strict decoding gives an empty array for malformed Base64, so a foreign id is rejected
    // instead of being decoded in part.
    const QByteArray bytes =
        QByteArray::fromBase64(id.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty())
        return std::nullopt;
    QDataStream in(bytes);
    QVoice voice;
    in >> voice;
    // Valid Base64 need not hold a voice: a stream that ends early or a voice without a name is
    // refused as well.
    if (in.status() != QDataStream::Ok || voice.name().isEmpty())
        return std::nullopt;
    return voice;
}

} // namespace

QtSpeechEngine::QtSpeechEngine(const QString &engine_name)
{
    const QString engine = pick_engine(engine_name);
    if (engine.isEmpty())
        return;
    m_tts = std::make_unique<QTextToSpeech>(engine);
    // Seen here rather than polled: a short text may be over before the wait looks.
    QObject::connect(m_tts.get(), &QTextToSpeech::stateChanged, m_tts.get(),
                     [this](QTextToSpeech::State state) {
                         if (state == QTextToSpeech::Speaking)
                             m_started = true;
                     });
}

QtSpeechEngine::~QtSpeechEngine()
{
    stop();
}

SpeechResult<void> QtSpeechEngine::ready()
{
    if (!m_tts)
        return Failure(SpeechFailure::Unavailable,
                       QStringLiteral("nessun motore di sintesi vocale installato"));
    // An error state left by an earlier call is reported here, before the next operation is tried.
    if (m_tts->state() == QTextToSpeech::Error)
        return engine_error(*m_tts);
    return {};
}

SpeechResult<QList<VoiceInfo>> QtSpeechEngine::voices()
{
    if (SpeechResult<void> usable = ready(); !usable)
        return usable.failure();
    // Qt lists only the current locale's voices.
    const QLocale current = m_tts->locale();
    // Each locale has to be made current to see its voices, so the one in force is saved above and
    // put back after the loop.
    QList<VoiceInfo> all;
    for (const QLocale &locale : m_tts->availableLocales()) {
        m_tts->setLocale(locale);
        for (const QVoice &voice : m_tts->availableVoices())
            all.append({voice_id(voice), voice.name(), {voice.locale().bcp47Name()}});
    }
    m_tts->setLocale(current);
    order_voices(all);
    return all;
}

SpeechResult<void> QtSpeechEngine::select_voice(const QString &id)
{
    if (SpeechResult<void> usable = ready(); !usable)
        return usable;
    const std::optional<QVoice> voice = voice_from_id(id);
    if (!voice)
        return Failure(SpeechFailure::NotInstalled,
                       QStringLiteral("voce sconosciuta: \"%1\"").arg(id));
    // The locale goes first, because the engine offers the voices of its current locale.
    m_tts->setLocale(voice->locale());
    m_tts->setVoice(*voice);
    // setVoice returns nothing, so reading the voice back is what shows whether the engine took
    // it.
    if (m_tts->voice() != *voice)
        return Failure(SpeechFailure::NotInstalled,
                       QStringLiteral("voce non installata: %1").arg(voice->name()));
    return {};
}

SpeechResult<void> QtSpeechEngine::set_rate(int rate)
{
    if (SpeechResult<void> usable = ready(); !usable)
        return usable;
    // Qt takes a rate from -1.0 to 1.0, so 50 percent becomes 0.5.
    m_tts->setRate(engine_rate_percent(rate) / 100.0);
    return {};
}

SpeechResult<void> QtSpeechEngine::say(const QString &text)
{
    if (SpeechResult<void> usable = ready(); !usable)
        return usable;
    // Cleared before say(), since Speaking may be signalled while that call is still running and
    // would be lost if this came after.
    m_started = false;
    m_tts->say(text);
    m_speaking = true;
    // Reports an error the engine shows at once; a later one comes out in wait_until_spoken.
    return ready();
}

SpeechResult<void> QtSpeechEngine::wait_until_spoken(int timeout_ms)
{
    if (!m_speaking)
        return ready();
    SpeechResult<void> spoken;
    InterruptibleWait wait;
    const auto check = [&] {
        const QTextToSpeech::State state = m_tts->state();
        if (state == QTextToSpeech::Error) {
            spoken = engine_error(*m_tts);
            wait.quit();
        } else if (m_started && state == QTextToSpeech::Ready) {
            // The state changes after say() returns; Ready before Speaking is the old state.
            wait.quit();
        }
    };
    wait.on_poll(check);
    // Looks once right away, instead of leaving the first look to the poll.
    check();
    switch (wait.run(QDeadlineTimer(timeout_ms))) {
    // spoken is still a success unless check stored an engine error in it.
    case InterruptibleWait::End::Quit:
        m_speaking = false;
        return spoken;
    case InterruptibleWait::End::Interrupted:
        stop();
        return Failure(SpeechFailure::Interrupted, QStringLiteral("lettura interrotta"));
    case InterruptibleWait::End::TimedOut:
        break;
    }
    // A text that ran out of time is silenced, so that it does not go on after the failure is
    // reported.
    stop();
    return speech_timed_out(timeout_ms);
}

void QtSpeechEngine::stop()
{
    // Without a pending text the engine is left alone, which makes repeated calls harmless.
    if (m_tts && m_speaking)
        m_tts->stop();
    m_speaking = false;
}
