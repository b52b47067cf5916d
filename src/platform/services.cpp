#include "services.h"

#include "app/connectivity_probe.h"
#include "speech/google_speech_recognizer.h"
#include "speech/speech_engine.h"
#ifdef TRADUTTORE_TTS_BACKEND_SPEECHD
#include "speech/speechd_engine.h"
#else
#include "speech/qt_speech_engine.h"
#endif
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
#ifdef TRADUTTORE_TTS_BACKEND_SPEECHD
    s.speech_engine = []() -> std::unique_ptr<SpeechEngine> {
        return std::make_unique<SpeechdEngine>();
    };
#else
    s.speech_engine = []() -> std::unique_ptr<SpeechEngine> {
        return std::make_unique<QtSpeechEngine>();
    };
#endif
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
