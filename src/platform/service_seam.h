#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

// Where the jobs of a layer get a service of theirs (a translation client, a
// speech engine, ...) from. The program installs the real factory at start;
// tests install fakes for a scope. Each layer names its own seams
// (TranslationClients, SpeechEngines, ...); nothing is installed until then.
template <typename Service> class ServiceSeam {
public:
    using Factory = std::function<std::unique_ptr<Service>()>;

    // A new service from the installed factory, or null when none is
    // installed or it makes none. Safe from any thread.
    static std::unique_ptr<Service> make()
    {
        const Factory factory = installed();
        return factory ? factory() : nullptr;
    }

    static Factory installed()
    {
        QMutexLocker lock(&state().mutex);
        return state().factory;
    }

    static void install(Factory factory)
    {
        QMutexLocker lock(&state().mutex);
        state().factory = std::move(factory);
        ++state().generation;
    }

    // Counts installations, so that what was made through an earlier factory
    // (such as a kept voice listing) can tell it is out of date.
    static quint64 generation() { return state().generation.load(); }

private:
    struct State {
        QMutex mutex;
        Factory factory;
        std::atomic<quint64> generation{0};
    };
    static State &state()
    {
        static State s;
        return s;
    }
};

// Installs a factory for a scope and puts the previous one back afterwards.
template <typename Service> class ScopedSeam {
public:
    explicit ScopedSeam(typename ServiceSeam<Service>::Factory factory)
        : m_previous(ServiceSeam<Service>::installed())
    {
        ServiceSeam<Service>::install(std::move(factory));
    }
    ~ScopedSeam() { ServiceSeam<Service>::install(std::move(m_previous)); }
    ScopedSeam(const ScopedSeam &) = delete;
    ScopedSeam &operator=(const ScopedSeam &) = delete;

private:
    typename ServiceSeam<Service>::Factory m_previous;
};
