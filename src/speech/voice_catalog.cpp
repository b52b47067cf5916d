#include "voice_catalog.h"

#include "engine_host.h"
#include "platform/background_job.h"
#include "platform/heap.h"
#include "platform/process_exit.h"
#include "speech_engine.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::atomic<bool> g_stale{false};

VoiceCatalog::Clock &catalog_clock()
{
    static VoiceCatalog::Clock current;
    return current;
}

std::chrono::steady_clock::time_point clock_now()
{
    return catalog_clock() ? catalog_clock()() : std::chrono::steady_clock::now();
}
std::atomic<int> g_running{0};

std::shared_ptr<const VoiceListing> list_voices()
{
    // Opened and used on a thread of its own, with a bound on the opening.
    // The engine's answer and the full list are freed before the kept
    // listing, which holds copies of its texts, is handed over: their pages
    // then go back to the system. The engines may have been replaced
    // meanwhile; the listing is then dropped anyway.
    QList<VoiceInfo> voices;
    // Without an engine the service never answered.
    std::optional<Failure<SpeechFailure>> failure =
        Failure(SpeechFailure::Unavailable,
                QStringLiteral("il servizio di sintesi vocale non ha risposto"));
    if (SpeechEngines::installed()) {
        const SpeechResult<void> opened = run_with_engine([&](SpeechEngine &engine) {
            SpeechResult<QList<VoiceInfo>> answer = engine.voices();
            if (answer) {
                voices = std::move(answer).value();
                failure.reset();
            } else {
                // Said in the dialog, as a failure to open the engine is.
                failure = answer.failure();
            }
            return SpeechResult<void>();
        });
        if (!opened && opened.kind() != SpeechFailure::Unavailable)
            failure = opened.failure();
    }
    auto listing = failure ? std::make_shared<const VoiceListing>(std::move(*failure))
                           : std::make_shared<const VoiceListing>(voices);
    voices = {};
    return_freed_heap();
    return listing;
}

} // namespace

void release_listing(std::shared_ptr<const VoiceListing> listing)
{
    // Off the GUI thread, which a listing's last holder may be; where no
    // thread can be had, here.
    if (listing && listing.use_count() == 1)
        (void)background::start([listing = std::move(listing)]() mutable { listing.reset(); });
}

// What a background listing shares with the catalog, which may be gone
// before the listing ends.
struct VoiceCatalog::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    VoiceCatalog *catalog = nullptr;
    int running = 0;
    // Listings handed over under the mutex: the GUI thread is only told by
    // name, so that nothing of the thread's own travels in the queued call.
    std::vector<std::pair<std::shared_ptr<const VoiceListing>, quint64>> ready;
};

VoiceCatalog &VoiceCatalog::instance()
{
    // Owned by the application, so it goes before the toolkit does.
    static VoiceCatalog *catalog = new VoiceCatalog(QCoreApplication::instance());
    return *catalog;
}

VoiceCatalog::VoiceCatalog(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->catalog = this;
}

VoiceCatalog::~VoiceCatalog()
{
    // The application is going: a listing still running must not outlive what
    // it uses. The program has waited for it already (process_exit::settle())
    // and ends at once when it had to give up on it; other hosts of the
    // catalog wait here against the same deadline.
    std::unique_lock lock(m_shared->mutex);
    m_shared->catalog = nullptr;
    const QDeadlineTimer deadline = process_exit::stop_deadline();
    m_shared->ended.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()),
                             [this] { return m_shared->running == 0; });
}

std::shared_ptr<const VoiceListing> VoiceCatalog::listing() const
{
    // A listing made through services since replaced says nothing of the
    // voices the current ones offer.
    return m_generation == SpeechEngines::generation() ? m_listing : nullptr;
}

void VoiceCatalog::set_clock(Clock clock)
{
    catalog_clock() = std::move(clock);
}

void VoiceCatalog::mark_stale()
{
    g_stale = true;
}

int VoiceCatalog::listings_running()
{
    return g_running.load();
}

void VoiceCatalog::refresh_if_stale()
{
    // A listing known to be wrong is not shown while the next one is made;
    // one that is only old is, and is replaced when the next one is ready.
    if (g_stale.exchange(false))
        m_listing.reset();
    const quint64 generation = SpeechEngines::generation();
    if (m_running && m_running_generation == generation)
        return;
    // A listing that failed (the service could not be asked) is shown as
    // empty, and asked again next time.
    const bool fresh = m_listing && m_listing->outcome().ok() && m_generation == generation &&
                       clock_now() - m_listed_at < kMaxAge;
    if (fresh)
        return;

    m_running = true;
    m_running_generation = generation;
    ++g_running;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->running;
    }
    // Ends the count however the listing ends, once its thread lets go of it.
    struct Ending {
        explicit Ending(std::shared_ptr<Shared> listing_shared)
            : shared(std::move(listing_shared))
        {
        }
        Ending(const Ending &) = delete;
        Ending &operator=(const Ending &) = delete;
        std::shared_ptr<Shared> shared;
        ~Ending()
        {
            {
                std::lock_guard lock(shared->mutex);
                --shared->running;
                --g_running;
            }
            shared->ended.notify_all();
        }
    };
    const auto ending = std::make_shared<Ending>(m_shared);
    const auto deliver = [shared = m_shared, generation,
                          ending](std::shared_ptr<const VoiceListing> listing) {
        std::lock_guard lock(shared->mutex);
        if (VoiceCatalog *catalog = shared->catalog) {
            shared->ready.emplace_back(std::move(listing), generation);
            QMetaObject::invokeMethod(catalog, "take_ready", Qt::QueuedConnection);
        }
    };
    const auto failed = [](const QString &reason) {
        return std::make_shared<const VoiceListing>(Failure(SpeechFailure::Unexpected, reason));
    };
    const bool started =
        background::start([deliver] { deliver(list_voices()); },
                          [deliver, failed](const QString &reason) { deliver(failed(reason)); });
    if (!started)
        deliver(failed(QStringLiteral("impossibile avviare l'elenco delle voci.")));
}

void VoiceCatalog::take_ready()
{
    std::vector<std::pair<std::shared_ptr<const VoiceListing>, quint64>> ready;
    {
        std::lock_guard lock(m_shared->mutex);
        ready.swap(m_shared->ready);
    }
    for (auto &[listing, generation] : ready)
        take(std::move(listing), generation);
}

void VoiceCatalog::take(std::shared_ptr<const VoiceListing> listing, quint64 generation)
{
    if (generation == m_running_generation)
        m_running = false;
    if (generation != SpeechEngines::generation()) {
        refresh_if_stale();
        return;
    }
    release_listing(std::exchange(m_listing, std::move(listing)));
    m_generation = generation;
    m_listed_at = clock_now();
    emit listed();
    // The first listing comes last at start-up: what start-up has freed since
    // the listing's own hand-back (the window's build, the check) goes too.
    if (!std::exchange(m_trimmed_after_start, true))
        return_freed_heap();
}
