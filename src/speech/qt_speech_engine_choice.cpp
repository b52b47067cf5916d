/*
 * Supplies the Qt engine unnamed, leaving the choice to pick_engine().
 */
#include "qt_speech_engine.h"
#include "speech_factory.h"

std::unique_ptr<SpeechEngine> make_speech_engine()
{
    return std::make_unique<QtSpeechEngine>();
}
