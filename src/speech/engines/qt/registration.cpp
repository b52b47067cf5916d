/*
 * Adds the Qt engine to the registry, with its capabilities, a factory, and a check that gives a
 * reason when Qt offers no engine at all.
 */
#include "qt_speech_engine.h"
#include "speech/speech_engine_registry.h"

#include <QTextToSpeech>

void register_qt_engine()
{
    using enum EngineCapability;
    register_speech_engine({
        .name = QStringLiteral("qt"),
        .capabilities = unsigned(ListVoices) | unsigned(SetRate) | unsigned(Stop),
        .make = [] { return std::make_unique<QtSpeechEngine>(); },
        .missing =
            [] {
                return QTextToSpeech::availableEngines().isEmpty()
                           ? QStringLiteral("Qt TextToSpeech non ha alcun motore")
                           : QString();
            },
    });
}
