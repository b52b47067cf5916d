#pragma once

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One installed voice as the speech engine reports it. Two values are the
// same voice exactly when their ids are equal.
struct VoiceInfo {
    QString id; // opaque; any engine instance selects the voice from it
    QString name;
    QStringList languages;
};

Q_DECLARE_METATYPE(VoiceInfo)

// "name (lang1, lang2)", "name ()" for no languages.
QString voice_label(const VoiceInfo &voice);

QDebug operator<<(QDebug debug, const VoiceInfo &voice);
