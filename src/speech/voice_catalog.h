#pragma once

#include "voice_info.h"
#include "voice_listing.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

// Lets go of a listing; the last holder's copy is freed off the GUI thread.
void release_listing(std::shared_ptr<const VoiceListing> listing);

// The installed voices, listed off the GUI thread and kept for the process.
// Listing thousands of voices costs the speech service about a second, so the
// GUI thread only ever reads a finished listing. Use from the GUI thread,
// except mark_stale().
class VoiceCatalog : public QObject {
    Q_OBJECT

public:
    // A listing older than this is taken again at the next refresh_if_stale().
    static constexpr std::chrono::seconds kMaxAge{60};

    // What the age of a listing is measured with; tests put a clock of their
    // own in its place (an empty one puts the steady clock back).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static void set_clock(Clock clock);

    static VoiceCatalog &instance();

    // Starts a listing in the background unless a fresh one is kept or one
    // is under way. Returns at once.
    void refresh_if_stale();

    // The last finished listing, or null before the first one.
    std::shared_ptr<const VoiceListing> listing() const;

    // From any thread: the kept listing is wrong (a voice chosen from it is
    // no longer installed); the next refresh drops it and lists again.
    static void mark_stale();

    // Listings still running in the background, in the whole process.
    static int listings_running();

signals:
    // A listing finished; listing() now returns it.
    void listed();

private:
    explicit VoiceCatalog(QObject *parent);
    ~VoiceCatalog() override;

    // Takes the listings the background threads left in the shared state.
    Q_INVOKABLE void take_ready();
    void take(std::shared_ptr<const VoiceListing> listing, quint64 generation);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<const VoiceListing> m_listing;
    std::chrono::steady_clock::time_point m_listed_at;
    bool m_trimmed_after_start = false;
    quint64 m_generation = 0; // of the services the kept listing came from
    bool m_running = false;
    quint64 m_running_generation = 0;
};
