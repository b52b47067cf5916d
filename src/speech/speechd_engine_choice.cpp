/*
 * Makes SpeechdEngine the engine that callers of the factory receive.
 */
#include "speech_factory.h"
#include "speechd_engine.h"

std::unique_ptr<SpeechEngine> make_speech_engine()
{
    return std::make_unique<SpeechdEngine>();
}
