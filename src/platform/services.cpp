#include "services.h"

#include "app/connectivity_probe.h"
#include "speech/speech_engine.h"
#include "speech/google_speech_recognizer.h"
#include "translation/google_translate_client.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &services_mutex()
{
    static QMutex mutex;
    return mutex;
}

Services &installed()
{
    static Services services = Services::real();
    return services;
}

} // namespace

Services Services::real()
{
    Services s;
    s.connectivity_probe = [] { return std::make_unique<TcpConnectivityProbe>(); };
    s.translation_client = [] {
        return std::make_unique<GoogleTranslateClient>(TranslateSettings::from_environment());
    };
    s.speech_recognizer = []() -> std::unique_ptr<SpeechRecognizer> {
        return std::make_unique<GoogleSpeechRecognizer>(SpeechSettings::from_environment());
    };
    s.speech_engine = []() -> std::unique_ptr<SpeechEngine> { return nullptr; };
    return s;
}

Services current_services()
{
    QMutexLocker lock(&services_mutex());
    return installed();
}

void install_services(Services services)
{
    QMutexLocker lock(&services_mutex());
    installed() = std::move(services);
}

ScopedServices::ScopedServices(Services services)
    : m_previous(current_services())
{
    install_services(std::move(services));
}

ScopedServices::~ScopedServices()
{
    install_services(std::move(m_previous));
}
