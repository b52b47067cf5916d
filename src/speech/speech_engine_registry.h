#pragma once

#include "speech_engine.h"
#include "speech_settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// What a read-aloud engine can do beyond speaking a text with a voice.
enum class EngineCapability : unsigned {
    ListVoices = 1U << 0,     // lists the voices installed on the system
    SetRate = 1U << 1,        // speaks at the speed asked
    Stop = 1U << 2,           // stops a text being spoken
    PointAtService = 1U << 3, // can be pointed at another speech service
};

// One read-aloud engine of this build, as it registers itself.
struct SpeechEngineEntry {
    QString name{};            // its value of kSpeechEngineSetting
    unsigned capabilities = 0; // EngineCapability bits
    std::function<std::unique_ptr<SpeechEngine>()> make{};
    // Empty when the engine can run here; else, in Italian, what is missing.
    std::function<QString()> missing = [] { return QString(); };
    // With PointAtService: the environment variable that points it at
    // another service, and an address there that nothing answers.
    QByteArray service_variable{};
    QByteArray unreachable_service{};

    bool can(EngineCapability capability) const
    {
        return (capabilities & unsigned(capability)) != 0;
    }
};

// Adds an engine; a second one of the same name replaces the first.
void register_speech_engine(SpeechEngineEntry entry);

// Every engine of this build, in the order they registered.
const std::vector<SpeechEngineEntry> &speech_engines();

// The engine of that name, or null.
const SpeechEngineEntry *find_speech_engine(const QString &name);

// This platform's engine when the setting names none.
QString default_speech_engine();

// The engine named by kSpeechEngineSetting, or this platform's default. One
// that is not in this build answers every call with a failure that says so.
std::unique_ptr<SpeechEngine> make_speech_engine();
