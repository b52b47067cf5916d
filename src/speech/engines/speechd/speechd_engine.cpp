/*
 * Speaks through speech-dispatcher over a libspeechd connection that is opened at first need and
 * then kept. say() stores the id of its message; libspeechd reports the end or cancelling of
 * messages on its own thread, where on_speech_event finds the connection's Progress by client id
 * and records the message, and wait_until_spoken waits for the stored id to appear there. Voice
 * listings take another route and also fill a process-wide table of known names, which
 * select_voice consults. That table and the one of connections are shared by all instances, each
 * under its own mutex.
 */
#include "speechd_engine.h"

#include "platform/interruptible_wait.h"
#include "speech/speech_rate.h"
#include "speech/voice_order.h"
#include "speechd_ssip.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <libspeechd.h>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// An interruption request does not signal the condition, so this is about how late it may be
// noticed.
constexpr auto kPollInterval = std::chrono::milliseconds(InterruptibleWait::kDefaultPollMs);

// End and cancel notifications of one connection, filled on libspeechd's
// event thread.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    // Ids stay here once recorded, so a message that ended before anyone waited for it is still
    // found.
    QSet<size_t> ended;
    QSet<size_t> cancelled;
};

// libspeechd's callbacks carry no user data, only the client id of the
// connection, so the connections are found through this table.
std::mutex g_progress_mutex;
// Ownership is shared so that a callback that has already found its Progress can finish with it
// while the connection is being closed.
std::unordered_map<size_t, std::shared_ptr<Progress>> g_progress;

void on_speech_event(size_t msg_id, size_t client_id, SPDNotificationType type)
{
    // The pointer is copied and the table's lock released before the Progress is locked, so the
    // two mutexes are never held together.
    std::shared_ptr<Progress> progress;
    {
        std::lock_guard lock(g_progress_mutex);
        const auto it = g_progress.find(client_id);
        // The connection has already been taken out of the table, so its event is dropped.
        if (it == g_progress.end())
            return;
        progress = it->second;
    }
    {
        std::lock_guard lock(progress->mutex);
        (type == SPD_EVENT_END ? progress->ended : progress->cancelled).insert(msg_id);
    }
    progress->changed.notify_all();
}

// Voice names per output module as last listed in this process; speech-
// dispatcher accepts any name and silently falls back, so a job checks its
// voice against this instead of paying for a fresh listing before it speaks.
// Kept as sorted hashes of the names, one block per module: thirteen
// thousand names would otherwise be as many small blocks for the whole run,
// spread over the memory the listing used and freed.
std::mutex g_known_mutex;
QHash<QString, std::vector<size_t>> g_known_voices;

size_t name_key(const QString &name)
{
    // The fixed seed gives a name the same key when it is remembered and when it is checked.
    return qHash(name, size_t(0));
}

QString take_error(char *text)
{
    // Takes ownership of text: it is copied, then freed. Null gives an empty message, and freeing
    // null does nothing.
    const QString message = QString::fromUtf8(text ? text : "").trimmed();
    std::free(text);
    return message;
}

} // namespace

struct SpeechdEngine::Connection {
    // Null when the connection could not be opened; error then holds the reason.
    SPDConnection *spd = nullptr;
    size_t client_id = 0;
    std::shared_ptr<Progress> progress;
    QString error;

    ~Connection()
    {
        if (!spd)
            return;
        {
            // Taken out of the table before closing, so an event that arrives during the close
            // finds nothing to write to.
            std::lock_guard lock(g_progress_mutex);
            g_progress.erase(client_id);
        }
        spd_close(spd);
    }
};

namespace {

std::shared_ptr<SpeechdEngine::Connection> open_connection()
{
    auto connection = std::make_shared<SpeechdEngine::Connection>();
    // Has to start as null, as it is freed below even when no call has set it.
    char *error = nullptr;
    SPDConnectionAddress *address = spd_get_default_address(&error);
    if (!address) {
        connection->error = take_error(error);
        return connection;
    }
    // Threaded mode gives libspeechd the thread that reads notifications, without which no
    // callback would come; the 1 lets it start the daemon if none is running.
    connection->spd =
        spd_open2("traduttore", "speech", nullptr, SPD_MODE_THREADED, address, 1, &error);
    // Freed whether or not the connection opened.
    SPDConnectionAddress__free(address);
    if (!connection->spd) {
        connection->error = take_error(error);
        return connection;
    }
    std::free(error);

    connection->client_id = size_t(spd_get_client_id(connection->spd));
    connection->progress = std::make_shared<Progress>();
    {
        // Entered in the table before notifications are turned on, so that the first event already
        // finds its Progress.
        std::lock_guard lock(g_progress_mutex);
        g_progress[connection->client_id] = connection->progress;
    }
    connection->spd->callback_end = on_speech_event;
    connection->spd->callback_cancel = on_speech_event;
    spd_set_notification_on(connection->spd, SPD_END);
    spd_set_notification_on(connection->spd, SPD_CANCEL);
    return connection;
}

} // namespace

SpeechdEngine::SpeechdEngine() = default;

SpeechdEngine::~SpeechdEngine()
{
    // Cancels a message still pending while the connection exists.
    stop();
}

SpeechResult<SpeechdEngine::Connection *> SpeechdEngine::connection()
{
    // A failed attempt is kept too: m_connection is then set but has no spd, and later calls give
    // the same reason without trying again.
    if (!m_connection)
        m_connection = open_connection();
    if (!m_connection->spd)
        return Failure(SpeechFailure::Unreachable,
                       QStringLiteral("impossibile collegarsi a speech-dispatcher (%1)")
                           .arg(m_connection->error));
    return m_connection.get();
}

SpeechResult<QStringList> SpeechdEngine::modules()
{
    const SpeechResult<Connection *> c = connection();
    if (!c)
        return c.failure();
    char **names = spd_list_modules((*c)->spd);
    if (!names)
        return Failure(SpeechFailure::Unreachable,
                       QStringLiteral("speech-dispatcher non ha elencato i moduli di sintesi"));
    QStringList list;
    // The array ends with a null pointer; the names are copied before it is freed.
    for (char **name = names; *name; ++name)
        list.append(QString::fromUtf8(*name));
    free_spd_modules(names);
    return list;
}

namespace {

// Keeps the names of a module's listed voices for later checks.
void remember_voices(const SpeechdModuleVoices &listing)
{
    // Built and sorted before the lock is taken, so other threads wait only for the insertion. The
    // order is what binary_search relies on, and a new listing replaces the module's earlier one.
    std::vector<size_t> names;
    names.reserve(size_t(listing.voices.size()));
    for (const VoiceInfo &voice : listing.voices)
        names.push_back(name_key(voice.name));
    std::sort(names.begin(), names.end());
    std::lock_guard lock(g_known_mutex);
    g_known_voices.insert(listing.module, std::move(names));
}

} // namespace

SpeechResult<QList<VoiceInfo>> SpeechdEngine::module_voices(const QString &module)
{
    SpeechResult<QList<SpeechdModuleVoices>> listed = list_speechd_voices(module);
    if (!listed)
        return listed.failure();
    // A listing that succeeds but names no module is taken as a refusal of the one asked for.
    if (listed->isEmpty())
        return Failure(SpeechFailure::Refused,
                       QStringLiteral("speech-dispatcher ha rifiutato il modulo %1").arg(module));
    remember_voices(listed->first());
    return listed->first().voices;
}

SpeechResult<QList<VoiceInfo>> SpeechdEngine::voices()
{
    // Over a socket of the listing's own: this instance's libspeechd
    // connection is opened only to speak.
    SpeechResult<QList<SpeechdModuleVoices>> listed = list_speechd_voices();
    if (!listed)
        return listed.failure();
    QList<VoiceInfo> all;
    for (const SpeechdModuleVoices &listing : *listed) {
        remember_voices(listing);
        all.append(listing.voices);
    }
    order_voices(all);
    return all;
}

SpeechResult<void> SpeechdEngine::voice_is_installed(const SpeechdVoiceId &voice)
{
    const auto not_installed = [&voice] {
        return Failure(
            SpeechFailure::NotInstalled,
            QStringLiteral("voce non installata: %1 (%2)").arg(voice.name, voice.module));
    };
    {
        // The block ends before module_voices is called: that locks this same mutex through
        // remember_voices, and a std::mutex locked twice by one thread would deadlock.
        std::lock_guard lock(g_known_mutex);
        const auto it = g_known_voices.constFind(voice.module);
        // For a module already listed the remembered names decide both ways: an absent name fails
        // here without a new listing.
        if (it != g_known_voices.constEnd()) {
            if (std::binary_search(it->cbegin(), it->cend(), name_key(voice.name)))
                return {};
            return not_installed();
        }
    }
    const SpeechResult<QList<VoiceInfo>> voices = module_voices(voice.module);
    if (!voices)
        return voices.failure();
    // After a fresh listing the names themselves are compared, not their keys.
    if (std::none_of(voices->cbegin(), voices->cend(),
                     [&](const VoiceInfo &v) { return v.name == voice.name; }))
        return not_installed();
    return {};
}

SpeechResult<void> SpeechdEngine::select_voice(const QString &id)
{
    const std::optional<SpeechdVoiceId> voice = parse_speechd_voice_id(id);
    if (!voice)
        return Failure(SpeechFailure::NotInstalled,
                       QStringLiteral("voce sconosciuta: \"%1\"").arg(id));
    // This also opens the connection, which is why m_connection can be used directly further down.
    const SpeechResult<QStringList> names = modules();
    if (!names)
        return names.failure();
    if (!names->contains(voice->module))
        return Failure(SpeechFailure::NotInstalled,
                       QStringLiteral("modulo di sintesi non disponibile: %1").arg(voice->module));
    if (SpeechResult<void> installed = voice_is_installed(*voice); !installed)
        return installed;
    SPDConnection *spd = m_connection->spd;
    // The module is set before the voice, because a voice name has a meaning only within its
    // module.
    if (spd_set_output_module(spd, voice->module.toUtf8().constData()) != 0)
        return Failure(
            SpeechFailure::Refused,
            QStringLiteral("speech-dispatcher ha rifiutato il modulo %1").arg(voice->module));
    if (spd_set_synthesis_voice(spd, voice->name.toUtf8().constData()) != 0)
        return Failure(
            SpeechFailure::Refused,
            QStringLiteral("speech-dispatcher ha rifiutato la voce %1").arg(voice->name));
    return {};
}

SpeechResult<void> SpeechdEngine::set_rate(int rate)
{
    const SpeechResult<Connection *> c = connection();
    if (!c)
        return c.failure();
    // The percentage goes to speech-dispatcher as a whole number, without scaling.
    if (spd_set_voice_rate((*c)->spd, engine_rate_percent(rate)) != 0)
        return Failure(SpeechFailure::Refused,
                       QStringLiteral("speech-dispatcher ha rifiutato la velocità %1").arg(rate));
    return {};
}

SpeechResult<void> SpeechdEngine::say(const QString &text)
{
    const SpeechResult<Connection *> c = connection();
    if (!c)
        return c.failure();
    const int message = spd_say((*c)->spd, SPD_MESSAGE, text.toUtf8().constData());
    if (message < 0)
        return Failure(SpeechFailure::Refused,
                       QStringLiteral("speech-dispatcher ha rifiutato il testo"));
    // Only the latest message is remembered: after two calls, waiting and stopping go by the
    // second. A refused text leaves the earlier id in place.
    m_message = message;
    return {};
}

SpeechResult<void> SpeechdEngine::wait_until_spoken(int timeout_ms)
{
    const SpeechResult<Connection *> connected = connection();
    if (!connected)
        return connected.failure();
    // A negative id means that nothing is pending, which counts as spoken.
    if (m_message < 0)
        return {};
    Connection *c = *connected;
    const size_t message = size_t(m_message);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(c->progress->mutex);
    for (;;) {
        // The recorded events are looked at before interruption and deadline, so a message that
        // has ended is a success even if time ran out meanwhile, and a timeout of 0 still gets one
        // look.
        if (c->progress->ended.contains(message)) {
            m_message = -1;
            return {};
        }
        if (c->progress->cancelled.contains(message)) {
            m_message = -1;
            return Failure(SpeechFailure::Cancelled,
                           QStringLiteral("la lettura è stata annullata da speech-dispatcher"));
        }
        if (QThread::currentThread()->isInterruptionRequested()) {
            // The event thread needs this mutex to record events, so it is not held while stop()
            // talks to the service.
            lock.unlock();
            stop();
            return Failure(SpeechFailure::Interrupted, QStringLiteral("lettura interrotta"));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            stop();
            return speech_timed_out(timeout_ms);
        }
        c->progress->changed.wait_for(lock, kPollInterval);
    }
}

void SpeechdEngine::stop()
{
    // Checks the members directly instead of calling connection(), so that stopping never opens a
    // connection.
    if (m_message < 0 || !m_connection || !m_connection->spd)
        return;
    spd_cancel(m_connection->spd);
    // Forgetting the id makes a second stop, such as the destructor's, do nothing.
    m_message = -1;
}
