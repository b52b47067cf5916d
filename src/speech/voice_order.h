#pragma once

#include "voice_info.h"

#include <QList>
#include <QString>

// Orders a long voice list for choosing: voices for Italian, the language of
// the interface, first; then by language and name.
void order_voices(QList<VoiceInfo> &voices);

// For each voice, the index of the voice it is a variant of, or -1. A variant
// is named "{base}+{variant}" after an installed voice with the same
// languages, as espeak-ng names its variants.
QList<int> variant_parents(const QList<VoiceInfo> &voices);

// Text folded for matching typed filters: case and accents dropped.
QString fold_for_search(const QString &text);
