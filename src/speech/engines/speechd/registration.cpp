/*
 * Adds the speech-dispatcher engine to the registry, with the environment variable that holds the
 * service's address and an address for an unreachable service.
 */
#include "speech/speech_engine_registry.h"
#include "speechd_engine.h"

void register_speechd_engine()
{
    using enum EngineCapability;
    register_speech_engine({
        .name = QStringLiteral("speechd"),
        .capabilities =
            unsigned(ListVoices) | unsigned(SetRate) | unsigned(Stop) | unsigned(PointAtService),
        .make = [] { return std::make_unique<SpeechdEngine>(); },
        .service_variable = "SPEECHD_ADDRESS",
        .unreachable_service = "unix_socket:/nonexistent/traduttore/speechd.sock",
    });
}
