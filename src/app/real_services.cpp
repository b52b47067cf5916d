#include "real_services.h"

#include "ocr/ocr_factory.h"
#include "setting_names.h"
#include "speech/speech_factory.h"
#include "translation/translation_factory.h"

Services real_services()
{
    // Before the configuration file is first read, so that it may hold them all.
    declare_every_setting();
    Services s;
    s.connectivity_probe = [] { return std::make_unique<TcpConnectivityProbe>(); };
    s.translation_client = make_translation_client;
    s.speech_recognizer = make_speech_recognizer;
    s.speech_engine = make_speech_engine;
    s.ocr_engine = make_ocr_engine;
    return s;
}
