#include "tts_manager_dialog.h"

#include "voice_catalog.h"
#include "voice_order.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kLoading = QStringLiteral("Caricamento delle voci…");

// The voice list: variants sit under the voice they vary, so that thousands of
// espeak-ng variants open as one row per voice. A tree also shows assistive
// tools only the rows on screen, where a flat list view hands them every row.
class VoiceTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

    // The selected rows, hidden ones included (selectedItems() leaves those
    // out), in the order the selection holds them.
    QList<QTreeWidgetItem *> chosen_items() const
    {
        QList<QTreeWidgetItem *> items;
        for (const QModelIndex &index : selectionModel()->selectedIndexes())
            items.append(itemFromIndex(index));
        return items;
    }

    // Adds the rows on show to the selection; hidden rows keep theirs.
    void selectAll() override
    {
        QItemSelection shown;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = topLevelItem(i);
            if (top->isHidden())
                continue;
            shown.select(indexFromItem(top), indexFromItem(top));
            if (!top->isExpanded())
                continue;
            for (int c = 0; c < top->childCount(); ++c) {
                if (!top->child(c)->isHidden())
                    shown.select(indexFromItem(top->child(c)), indexFromItem(top->child(c)));
            }
        }
        selectionModel()->select(shown, QItemSelectionModel::Select);
    }

protected:
    // Qt reports the view's own focus after that of its current row, so a
    // screen reader names the list but not the voice. Report the row again.
    void focusInEvent(QFocusEvent *event) override
    {
        QTreeWidget::focusInEvent(event);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && currentIndex().isValid())
                    currentChanged(currentIndex(), currentIndex());
            },
            Qt::QueuedConnection);
    }
};

void describe(QWidget *widget, const QString &accessible_name, const QString &tool_tip,
              const QString &whats_this)
{
    widget->setAccessibleName(accessible_name);
    widget->setToolTip(tool_tip);
    widget->setWhatsThis(whats_this);
}

} // namespace

TTSManagerDialog::TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices)
    : QDialog(parent)
    , selected_voices(std::move(selected_voices))
{
    setWindowTitle(QStringLiteral("Gestione Voci TTS"));
    setMinimumWidth(400);

    auto *layout = new QVBoxLayout(this);
    filter_edit = new QLineEdit(this);
    filter_edit->setObjectName(QStringLiteral("voice_filter"));
    filter_edit->setPlaceholderText(QStringLiteral("Filtra le voci"));
    describe(filter_edit, QStringLiteral("Filtra le voci"),
             QStringLiteral("Scrivi una parte del nome o della lingua per restringere l'elenco"),
             QStringLiteral("Mostra solo le voci il cui nome o la cui lingua contiene il testo "
                            "scritto, senza distinguere maiuscole e accenti; le voci scelte "
                            "restano scelte anche quando sono nascoste. Freccia giù porta "
                            "all'elenco delle voci"));
    filter_edit->installEventFilter(this);
    layout->addWidget(filter_edit);

    voice_list = new VoiceTree(this);
    voice_list->setObjectName(QStringLiteral("voice_list"));
    voice_list->setAccessibleName(QStringLiteral("Voci installate"));
    voice_list->setHeaderHidden(true);
    voice_list->setColumnCount(1);
    voice_list->setUniformRowHeights(true);
    layout->addWidget(voice_list);
    voice_list->setSelectionMode(QAbstractItemView::MultiSelection);
    connect(voice_list, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!filtering)
            opened_groups.insert(int(rows.indexOf(item)));
    });
    connect(voice_list, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!filtering)
            opened_groups.remove(int(rows.indexOf(item)));
    });

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(filter_edit, &QLineEdit::textChanged, this, &TTSManagerDialog::apply_filter);
    filter_edit->setFocus();

    VoiceCatalog &catalog = VoiceCatalog::instance();
    connect(&catalog, &VoiceCatalog::listed, this, &TTSManagerDialog::on_listed);
    catalog.refresh_if_stale();
    if (auto listing = catalog.listing())
        show_listing(std::move(listing));
    else
        show_loading();
}

TTSManagerDialog::~TTSManagerDialog() = default;

void TTSManagerDialog::show_loading()
{
    voice_list->clear();
    voice_list->addTopLevelItem(new QTreeWidgetItem(QStringList{kLoading}));
    voice_list->setEnabled(false);
    voice_list->setAccessibleDescription(kLoading);
}

void TTSManagerDialog::on_listed()
{
    std::shared_ptr<const VoiceListing> listing = VoiceCatalog::instance().listing();
    if (!listing || listing == shown)
        return;
    // A fresh listing of the same voices changes nothing on screen.
    if (shown && listing->voices.size() == shown->voices.size() &&
        std::equal(listing->voices.cbegin(), listing->voices.cend(), shown->voices.cbegin(),
                   [](const VoiceInfo &a, const VoiceInfo &b) {
                       return a.id == b.id && a.name == b.name && a.languages == b.languages;
                   })) {
        return;
    }
    // Refilled while open: the choices made so far carry over.
    if (shown)
        selected_voices = get_selected_voices();
    show_listing(std::move(listing));
}

void TTSManagerDialog::show_listing(std::shared_ptr<const VoiceListing> listing)
{
    shown = std::move(listing);
    const QList<VoiceInfo> &voices = shown->voices;

    // All rows are made and put together before the tree sees them, then
    // handed over in one insertion.
    voice_list->setUpdatesEnabled(false);
    voice_list->clear();
    rows.clear();
    rows.reserve(voices.size());
    for (qsizetype i = 0; i < voices.size(); ++i) {
        auto *row = new QTreeWidgetItem(QStringList{shown->labels[i]});
        row->setData(0, Qt::UserRole, QVariant::fromValue(voices[i]));
        rows.append(row);
    }
    QList<QTreeWidgetItem *> top_level;
    for (qsizetype i = 0; i < voices.size(); ++i) {
        const int parent = shown->parents.value(i, -1);
        if (parent >= 0)
            rows[parent]->addChild(rows[i]);
        else
            top_level.append(rows[i]);
    }
    voice_list->addTopLevelItems(top_level);
    row_hidden = QList<bool>(voices.size(), false);

    opened_groups.clear();
    for (qsizetype i = 0; i < voices.size(); ++i) {
        if (!was_selected(voices[i]))
            continue;
        rows[i]->setSelected(true);
        // A chosen variant is shown, not folded away under its voice.
        if (const int parent = shown->parents.value(i, -1); parent >= 0) {
            rows[parent]->setExpanded(true);
            opened_groups.insert(parent);
        }
    }
    voice_list->setEnabled(true);
    voice_list->setAccessibleDescription(QString());
    apply_filter();
    voice_list->setUpdatesEnabled(true);
}

void TTSManagerDialog::apply_filter()
{
    if (!shown)
        return;
    const QString needle = fold_for_search(filter_edit->text().trimmed());
    const qsizetype count = shown->voices.size();
    QList<bool> matches(count);
    QList<bool> child_matches(count, false);
    for (qsizetype i = 0; i < count; ++i) {
        matches[i] = needle.isEmpty() || shown->search_texts[i].contains(needle);
        if (const int parent = shown->parents[i]; parent >= 0 && matches[i])
            child_matches[parent] = true;
    }

    filtering = !needle.isEmpty();
    for (qsizetype i = 0; i < count; ++i) {
        // A voice stays on show while one of its variants matches.
        const bool show = matches[i] || (shown->parents[i] < 0 && child_matches[i]);
        if (row_hidden[i] == !show)
            continue;
        row_hidden[i] = !show;
        rows[i]->setHidden(!show);
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (rows[i]->childCount() == 0)
            continue;
        const bool open = filtering ? child_matches[i] : opened_groups.contains(int(i));
        if (rows[i]->isExpanded() != open)
            rows[i]->setExpanded(open);
    }
}

bool TTSManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filter_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            move_into_list();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TTSManagerDialog::move_into_list()
{
    if (!shown)
        return;
    QTreeWidgetItem *current = voice_list->currentItem();
    if (!current || current->isHidden() || (current->parent() && current->parent()->isHidden())) {
        current = nullptr;
        for (int i = 0; i < voice_list->topLevelItemCount() && !current; ++i) {
            if (!voice_list->topLevelItem(i)->isHidden())
                current = voice_list->topLevelItem(i);
        }
        if (current)
            voice_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    voice_list->setFocus(Qt::OtherFocusReason);
}

bool TTSManagerDialog::was_selected(const VoiceInfo &voice) const
{
    return std::any_of(selected_voices.cbegin(), selected_voices.cend(),
                       [&](const VoiceInfo &chosen) { return chosen.same_voice(voice); });
}

QList<VoiceInfo> TTSManagerDialog::get_selected_voices() const
{
    // Before the voices are known nothing can have been changed.
    if (!shown)
        return selected_voices;
    QList<VoiceInfo> voices;
    for (const QTreeWidgetItem *item : static_cast<VoiceTree *>(voice_list)->chosen_items())
        voices.append(item->data(0, Qt::UserRole).value<VoiceInfo>());
    return voices;
}
