/*
 * Hands out the table compiled into this binary, so it cannot fail.
 */
#include "dictation_audio_api.h"

RecognitionResult<const DictationAudio *> dictation_audio_table()
{
    return &linked_dictation_audio();
}
