/*
 * Reads and replaces the service factories held in each layer's seam; ScopedServices saves the
 * installed set, swaps in another and restores the first when destroyed.
 */
#include "services.h"

Services current_services()
{
    return {ConnectivityProbes::installed(), TranslationClients::installed(),
            SpeechRecognizers::installed(), SpeechEngines::installed(), OcrEngines::installed()};
}

void install_services(Services services)
{
    ConnectivityProbes::install(std::move(services.connectivity_probe));
    TranslationClients::install(std::move(services.translation_client));
    SpeechRecognizers::install(std::move(services.speech_recognizer));
    SpeechEngines::install(std::move(services.speech_engine));
    OcrEngines::install(std::move(services.ocr_engine));
}

ScopedServices::ScopedServices(Services services)
    : m_previous(current_services())
{
    // m_previous is already filled here: the initializer reads the seams before this call
    // overwrites them.
    install_services(std::move(services));
}

ScopedServices::~ScopedServices()
{
    install_services(std::move(m_previous));
}
