#include "real_services.h"

#include "connectivity_probe.h"
#include "speech/google_speech_recognizer.h"
#include "speech/speech_engine.h"
#ifdef TRADUTTORE_TTS_BACKEND_SPEECHD
#include "speech/speechd_engine.h"
#else
#include "speech/qt_speech_engine.h"
#endif
#include "translation/translation_factory.h"

Services real_services()
{
    Services s;
    s.connectivity_probe = [] { return std::make_unique<TcpConnectivityProbe>(); };
    s.translation_client = [] { return make_translation_client(); };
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
