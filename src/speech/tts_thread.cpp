#include "tts_thread.h"

TTSThread::TTSThread(QString text, QString voice_id, int voice_speed)
    : text(std::move(text))
    , voice_id(std::move(voice_id))
    , voice_speed(voice_speed)
{
}

void TTSThread::run()
{
    emit error(QStringLiteral("Errore sintesi vocale: sintesi vocale non ancora disponibile."));
}
