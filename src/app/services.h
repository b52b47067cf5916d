#pragma once

#include "connectivity_probe.h"
#include "ocr/ocr_engine.h"
#include "speech/speech_engine.h"
#include "speech/speech_recognizer.h"
#include "translation/translation_client.h"

// The factories of every service the program uses, one per layer's seam:
// what the composition root (real_services.h) installs at start and tests
// replace with fakes.
struct Services {
    ConnectivityProbes::Factory connectivity_probe;
    TranslationClients::Factory translation_client;
    SpeechRecognizers::Factory speech_recognizer;
    SpeechEngines::Factory speech_engine;
    OcrEngines::Factory ocr_engine;
};

// The factories installed now.
Services current_services();

// Installs each factory in its layer's seam.
void install_services(Services services);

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
