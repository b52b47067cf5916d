// The audio half of dictation as a module of its own, loaded by the program
// at the first dictation (dictation_audio_loader.cpp).
#include "dictation_audio_api.h"
#include "platform/process_exit.h"

#include <QtGlobal>

namespace {

DictationAudioHost g_host{};

} // namespace

// How the process ends is the program's to decide: the module's threads ask
// the program's own state, and report to it the ones they give up on.
namespace process_exit {

QDeadlineTimer stop_deadline()
{
    return g_host.stop_deadline ? g_host.stop_deadline() : QDeadlineTimer(kShutdownBudgetMs);
}

bool shutting_down()
{
    return g_host.shutting_down && g_host.shutting_down();
}

void note_abandoned()
{
    if (g_host.note_abandoned)
        g_host.note_abandoned();
}

} // namespace process_exit

extern "C" Q_DECL_EXPORT const DictationAudio *
traduttore_dictation_audio(int version, const DictationAudioHost *host)
{
    if (version != DictationAudio::kVersion || !host)
        return nullptr;
    g_host = *host;
    return &linked_dictation_audio();
}
