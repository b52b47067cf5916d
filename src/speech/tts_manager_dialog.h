#pragma once

#include "voice_info.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class VoiceTree;
class VoiceListing;

// Lets the user choose which installed voices are offered for reading aloud.
// The voices come from the process's voice catalog; while it is still
// listing, the dialog shows a loading row and fills in when the list is ready.
class TTSManagerDialog : public QDialog {
    Q_OBJECT

public:
    TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices);
    ~TTSManagerDialog() override;

    QList<VoiceInfo> get_selected_voices() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void show_loading();
    void show_listing(std::shared_ptr<const VoiceListing> listing);
    void on_listed();
    void fit_notice(int width);
    QTreeWidgetItem *make_row(int voice) const;
    void make_variant_rows(int voice);
    void on_group_opened(QTreeWidgetItem *group);
    void on_group_closed(QTreeWidgetItem *group);
    void apply_filter();
    void filter_groups();
    void show_row(int voice, bool show);
    void move_into_list();
    bool was_selected(int voice) const;

    QLineEdit *m_filter_edit = nullptr;
    // Why there is no voice to choose, word-wrapped; hidden while there are.
    QLabel *m_notice = nullptr;
    QTreeWidget *voice_list = nullptr;
    VoiceTree *m_voice_tree = nullptr; // voice_list itself, with its own calls
    QDialogButtonBox *m_buttons = nullptr;
    // The selection the dialog was opened with.
    QList<VoiceInfo> selected_voices;

    // The listing on show and its rows, one per voice (null for a variant
    // not made yet); null while loading.
    std::shared_ptr<const VoiceListing> m_shown;
    QList<QTreeWidgetItem *> m_rows;
    QList<QList<int>> m_variants; // of each voice, as positions in the listing
    QList<bool> m_row_hidden;
    // Voice groups the user opened, restored when the filter is emptied.
    QSet<int> m_opened_groups;
    // The filter's outcome per voice, and the groups still to be brought in line.
    bool m_filtering = false;
    QList<bool> m_matches;
    QList<bool> m_variant_matches;
    QList<int> m_pending_groups;
    qsizetype m_next_pending = 0;
    QTimer *m_filter_later = nullptr;
};
