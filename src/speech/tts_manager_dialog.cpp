#include "tts_manager_dialog.h"

#include "speech_engine.h"

#include <QListWidget>
#include <QVBoxLayout>

TTSManagerDialog::TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices)
    : QDialog(parent)
    , selected_voices(std::move(selected_voices))
{
    setWindowTitle(QStringLiteral("Gestione Voci TTS"));
    auto *layout = new QVBoxLayout(this);
    voice_list = new QListWidget(this);
    layout->addWidget(voice_list);
    voice_list->setSelectionMode(QAbstractItemView::MultiSelection);
}

TTSManagerDialog::~TTSManagerDialog() = default;

QList<VoiceInfo> TTSManagerDialog::get_selected_voices() const
{
    return {};
}
