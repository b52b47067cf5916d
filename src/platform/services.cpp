/*
 * Holds the process's one set of service factories behind a mutex, handing out copies and counting
 * each replacement.
 */
#include "services.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {

std::atomic<quint64> g_generation{0};

QMutex &services_mutex()
{
    static QMutex mutex;
    return mutex;
}

Services &installed()
{
    static Services services;
    return services;
}

} // namespace

Services current_services()
{
    QMutexLocker lock(&services_mutex());
    return installed();
}

void install_services(Services services)
{
    QMutexLocker lock(&services_mutex());
    installed() = std::move(services);
    // Raised after the swap, under the lock: whoever reads the new number and then calls
    // current_services() gets services at least that new.
    ++g_generation;
}

quint64 services_generation()
{
    return g_generation.load();
}

ScopedServices::ScopedServices(Services services)
    : m_previous(current_services())
{
    // m_previous is already saved here; nested scopes must end in reverse order to restore
    // properly.
    install_services(std::move(services));
}

ScopedServices::~ScopedServices()
{
    install_services(std::move(m_previous));
}
