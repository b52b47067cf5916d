/*
 * Gives the Italian advice to install a speech-dispatcher voice and reopen the window.
 */
#include "platform/system_voices.h"

QString no_voice_advice()
{
    return QStringLiteral(
        "Traduttore legge con le voci di speech-dispatcher: installa una sintesi vocale, per "
        "esempio con «sudo apt-get install speech-dispatcher-espeak-ng», poi riapri questa "
        "finestra.");
}
