#include "voice_input_thread.h"

VoiceInputThread::VoiceInputThread(QString lang_code, QObject *parent)
    : QThread(parent)
    , lang_code(std::move(lang_code))
{
}

void VoiceInputThread::run()
{
    emit error(QStringLiteral("Errore: riconoscimento vocale non ancora disponibile."));
}
