#pragma once

#include "dictation_audio_api.h"

#include <QStringList>

// Where the program looks for its dictation audio module, in order.
QStringList dictation_audio_folders();

// Loads the module from the first of folders that holds it.
RecognitionResult<const DictationAudio *> load_dictation_audio(const QStringList &folders);
