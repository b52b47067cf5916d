#pragma once

#include "voice_info.h"

#include <QDialog>
#include <QList>
#include <memory>

class QListWidget;
class SpeechEngine;

// Lets the user choose which installed voices are offered for reading aloud.
class TTSManagerDialog : public QDialog {
    Q_OBJECT

public:
    TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices);
    ~TTSManagerDialog() override;

    QList<VoiceInfo> get_selected_voices() const;

private:
    void add_voices(const QList<VoiceInfo> &voices);
    bool was_selected(const VoiceInfo &voice) const;

    QListWidget *voice_list = nullptr;
    QList<VoiceInfo> selected_voices;
    std::unique_ptr<SpeechEngine> engine;
};
