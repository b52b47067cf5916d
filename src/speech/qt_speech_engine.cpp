/*
 * Reads text aloud through Qt TextToSpeech and turns its asynchronous state changes into calls
 * that succeed or fail with a message kept in m_error. The public calls that need the engine go
 * through ready() first, so a missing or broken engine is reported there. Voices travel as strings
 * made by voice_id(), which select_voice() decodes again. say() only starts the speech;
 * wait_until_spoken() then runs an event loop until m_started and the engine's state together show
 * that the text is over.
 */
#include "qt_speech_engine.h"

#include "speech_rate.h"
#include "voice_order.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QLocale>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QVoice>

namespace {

// flite in Qt 6.4 fails with "Audio streaming error." and crashes at exit.
QString pick_engine(const QString &wanted)
{
    // A name given explicitly is used as it is, even one that the search below skips.
    if (!wanted.isEmpty())
        return wanted;
    const QStringList engines = QTextToSpeech::availableEngines();
    for (const QString &engine : engines) {
        if (engine != QLatin1String("flite") && engine != QLatin1String("mock"))
            return engine;
    }
    return {};
}

// QVoice has no public id, but it streams with its engine data, which lets a
// fresh instance on another thread select exactly that voice again.
QString voice_id(const QVoice &voice)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << voice;
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QVoice> voice_from_id(const QString &id)
{
    const QByteArray bytes =
        QByteArray::fromBase64(id.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty for an empty id and for invalid base64 alike.
    if (bytes.isEmpty())
        return std::nullopt;
    QDataStream in(bytes);
    QVoice voice;
    in >> voice;
    // Valid base64 may still hold no voice: cut-off data sets the stream's status, and a nameless
    // voice is rejected too.
    if (in.status() != QDataStream::Ok || voice.name().isEmpty())
        return std::nullopt;
    return voice;
}

} // namespace

QtSpeechEngine::QtSpeechEngine(const QString &engine_name)
{
    const QString engine = pick_engine(engine_name);
    // m_tts stays null here; ready() turns that into an error on the first call.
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

bool QtSpeechEngine::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool QtSpeechEngine::ready()
{
    if (!m_tts)
        return fail(QStringLiteral("nessun motore di sintesi vocale installato"));
    if (m_tts->state() == QTextToSpeech::Error)
        return fail(m_tts->errorString());
    return true;
}

QList<VoiceInfo> QtSpeechEngine::voices()
{
    if (!ready())
        return {};
    // Qt lists only the current locale's voices.
    const QLocale current = m_tts->locale();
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

bool QtSpeechEngine::select_voice(const QString &id)
{
    if (!ready())
        return false;
    const std::optional<QVoice> voice = voice_from_id(id);
    if (!voice)
        return fail(QStringLiteral("voce sconosciuta: \"%1\"").arg(id));
    m_tts->setLocale(voice->locale());
    m_tts->setVoice(*voice);
    // setVoice() returns nothing, so reading the voice back is how a refusal shows.
    if (m_tts->voice() != *voice)
        return fail(QStringLiteral("voce non installata: %1").arg(voice->name()));
    return true;
}

bool QtSpeechEngine::set_rate(int rate)
{
    if (!ready())
        return false;
    // Qt's scale runs from -1.0 to 1.0, so -50 becomes -0.5.
    m_tts->setRate(speechd_rate(rate) / 100.0);
    return true;
}

bool QtSpeechEngine::say(const QString &text)
{
    if (!ready())
        return false;
    // Cleared before say(), as Speaking may be signalled during that call; clearing it afterwards
    // could lose the signal and keep the wait going until its deadline.
    m_started = false;
    m_tts->say(text);
    m_speaking = true;
    return ready();
}

bool QtSpeechEngine::wait_until_spoken(int timeout_ms)
{
    if (!m_speaking)
        return ready();
    const QDeadlineTimer deadline(timeout_ms);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Wakes the loop every 50 ms, so that an interruption or the deadline is noticed even when the
    // engine signals nothing.
    poll.start(50);
    for (;;) {
        const QTextToSpeech::State state = m_tts->state();
        if (state == QTextToSpeech::Error) {
            m_speaking = false;
            return fail(m_tts->errorString());
        }
        // The state changes after say() returns; Ready before Speaking is the old state.
        if (m_started && state == QTextToSpeech::Ready) {
            m_speaking = false;
            return true;
        }
        if (QThread::currentThread()->isInterruptionRequested()) {
            // Also clears m_speaking, so a later wait returns at once.
            stop();
            return fail(QStringLiteral("lettura interrotta"));
        }
        if (deadline.hasExpired()) {
            stop();
            // Rounded up to whole seconds: 1500 ms is reported as 2, not 1.
            return fail(QStringLiteral("la lettura non è terminata entro %1 secondi")
                            .arg((timeout_ms + 999) / 1000));
        }
        loop.exec();
    }
}

void QtSpeechEngine::stop()
{
    if (m_tts && m_speaking)
        m_tts->stop();
    m_speaking = false;
}
