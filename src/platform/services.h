#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class ConnectivityProbe;
class SpeechEngine;
class SpeechRecognizer;
class TranslationClient;

// The seam through which every platform service is made. Jobs call these
// factories inside run(), on their own thread. The program installs the real
// services at start (app/real_services.h); tests install fakes with
// ScopedServices. Nothing is installed until then.
struct Services {
    std::function<std::unique_ptr<ConnectivityProbe>()> connectivity_probe;
    std::function<std::unique_ptr<TranslationClient>()> translation_client;
    std::function<std::unique_ptr<SpeechRecognizer>()> speech_recognizer;
    std::function<std::unique_ptr<SpeechEngine>()> speech_engine;
};

// A copy of the installed services; safe from any thread.
Services current_services();

void install_services(Services services);

// Counts installations, so that what was made through earlier services (such
// as a kept voice listing) can tell it is out of date.
quint64 services_generation();

// Installs services for a scope and puts the previous ones back afterwards.
class ScopedServices {
public:
    explicit ScopedServices(Services services);
    ~ScopedServices();
    ScopedServices(const ScopedServices &) = delete;
    ScopedServices &operator=(const ScopedServices &) = delete;

private:
    Services m_previous;
};
