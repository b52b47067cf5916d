#include "platform/system_voices.h"

QString no_voice_advice()
{
    // Qt reads SAPI 5's voices only: the OneCore voices that Settings lists
    // and the natural ones are a different registry and engine.
    return QStringLiteral(
        "Traduttore legge con le voci SAPI 5 di Windows, quelle elencate in «Sintesi vocale» "
        "(sapi.cpl); le voci di Impostazioni › Ora e lingua › Voce e le voci naturali non sono "
        "voci SAPI 5 e qui non compaiono. Aggiungi la sintesi vocale di una lingua in "
        "Impostazioni › Ora e lingua › Lingua (per l'italiano porta «Microsoft Elsa Desktop»), "
        "poi riapri questa finestra.");
}
