#include "tts_manager_dialog.h"

#include "platform/services.h"
#include "speech_engine.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

TTSManagerDialog::TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices)
    : QDialog(parent)
    , selected_voices(std::move(selected_voices))
{
    setWindowTitle(QStringLiteral("Gestione Voci TTS"));
    setMinimumWidth(400);

    auto *layout = new QVBoxLayout(this);
    voice_list = new QListWidget(this);
    voice_list->setObjectName(QStringLiteral("voice_list"));
    layout->addWidget(voice_list);
    voice_list->setSelectionMode(QAbstractItemView::MultiSelection);

    // Without a speech service the list stays empty; the dialog has no message of its own.
    engine = current_services().speech_engine();
    if (engine)
        add_voices(engine->voices());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TTSManagerDialog::~TTSManagerDialog() = default;

void TTSManagerDialog::add_voices(const QList<VoiceInfo> &voices)
{
    // Thousands of voices: set the list's content in one go, not row by row.
    voice_list->setUpdatesEnabled(false);
    for (const VoiceInfo &voice : voices) {
        auto *item = new QListWidgetItem(voice_label(voice));
        item->setData(Qt::UserRole, QVariant::fromValue(voice));
        voice_list->addItem(item);
        if (was_selected(voice))
            item->setSelected(true);
    }
    voice_list->setUpdatesEnabled(true);
}

bool TTSManagerDialog::was_selected(const VoiceInfo &voice) const
{
    return std::any_of(selected_voices.cbegin(), selected_voices.cend(),
                       [&](const VoiceInfo &chosen) { return chosen.same_voice(voice); });
}

QList<VoiceInfo> TTSManagerDialog::get_selected_voices() const
{
    QList<VoiceInfo> voices;
    for (const QListWidgetItem *item : voice_list->selectedItems())
        voices.append(item->data(Qt::UserRole).value<VoiceInfo>());
    return voices;
}
