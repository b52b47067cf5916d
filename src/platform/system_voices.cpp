#include "system_voices.h"

#include <QtGlobal>

QString no_voice_advice()
{
#ifdef Q_OS_WIN
    // Qt reads SAPI 5's voices only: the OneCore voices that Settings lists
    // and the natural ones are a different registry and engine.
    return QStringLiteral(
        "Traduttore legge con le voci SAPI 5 di Windows, quelle elencate in «Sintesi vocale» "
        "(sapi.cpl); le voci di Impostazioni › Ora e lingua › Voce e le voci naturali non sono "
        "voci SAPI 5 e qui non compaiono. Aggiungi la sintesi vocale di una lingua in "
        "Impostazioni › Ora e lingua › Lingua (per l'italiano porta «Microsoft Elsa Desktop»), "
        "poi riapri questa finestra.");
#else
    return QStringLiteral(
        "Traduttore legge con le voci di speech-dispatcher: installa una sintesi vocale, per "
        "esempio con «sudo apt-get install speech-dispatcher-espeak-ng», poi riapri questa "
        "finestra.");
#endif
}
