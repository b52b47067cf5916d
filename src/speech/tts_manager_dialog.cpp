#include "tts_manager_dialog.h"

#include "platform/system_voices.h"
#include "voice_catalog.h"
#include "voice_order.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

const QString kLoading = QStringLiteral("Caricamento delle voci…");
// The row's voice as its position in the listing on show.
constexpr int kVoiceIndexRole = Qt::UserRole + 1;

} // namespace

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

    // Expanding, hiding and adding rows while a full layout is pending only
    // records the change; the one layout then comes with the next paint.
    void defer_layout() { scheduleDelayedItemsLayout(); }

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

TTSManagerDialog::TTSManagerDialog(QWidget *parent, QList<VoiceInfo> selected_voices)
    : QDialog(parent)
    , selected_voices(std::move(selected_voices))
{
    setWindowTitle(QStringLiteral("Gestione Voci TTS"));
    setMinimumWidth(400);

    auto *layout = new QVBoxLayout(this);
    m_filter_edit = new QLineEdit(this);
    m_filter_edit->setObjectName(QStringLiteral("voice_filter"));
    m_filter_edit->setPlaceholderText(QStringLiteral("Filtra le voci"));
    m_filter_edit->setAccessibleName(QStringLiteral("Filtra le voci"));
    m_filter_edit->setToolTip(
        QStringLiteral("Scrivi una parte del nome o della lingua per restringere l'elenco"));
    m_filter_edit->setWhatsThis(
        QStringLiteral("Mostra solo le voci il cui nome o la cui lingua contiene il testo "
                       "scritto, senza distinguere maiuscole e accenti; le voci scelte "
                       "restano scelte anche quando sono nascoste. Freccia giù porta "
                       "all'elenco delle voci"));
    m_filter_edit->installEventFilter(this);
    layout->addWidget(m_filter_edit);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("voice_notice"));
    m_notice->setWordWrap(true);
    // In the keyboard's path, so that it is read out and can be copied.
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();
    layout->addWidget(m_notice);

    m_voice_tree = new VoiceTree(this);
    voice_list = m_voice_tree;
    voice_list->setObjectName(QStringLiteral("voice_list"));
    voice_list->setAccessibleName(QStringLiteral("Voci installate"));
    voice_list->setHeaderHidden(true);
    voice_list->setColumnCount(1);
    // Hidden, the header still stands in the accessibility tree, as the
    // list's first child and as every row's column header; with no text a
    // screen reader has nothing to announce for it (not the column's "1").
    voice_list->setHeaderLabels({QString()});
    voice_list->setUniformRowHeights(true);
    layout->addWidget(voice_list);
    voice_list->setSelectionMode(QAbstractItemView::MultiSelection);
    connect(voice_list, &QTreeWidget::itemExpanded, this, &TTSManagerDialog::on_group_opened);
    connect(voice_list, &QTreeWidget::itemCollapsed, this, &TTSManagerDialog::on_group_closed);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);

    connect(m_filter_edit, &QLineEdit::textChanged, this, &TTSManagerDialog::apply_filter);
    m_filter_later = new QTimer(this);
    m_filter_later->setSingleShot(true);
    m_filter_later->setInterval(0);
    connect(m_filter_later, &QTimer::timeout, this, &TTSManagerDialog::filter_groups);
    m_filter_edit->setFocus();

    VoiceCatalog &catalog = VoiceCatalog::instance();
    connect(&catalog, &VoiceCatalog::listed, this, &TTSManagerDialog::on_listed);
    catalog.refresh_if_stale();
    if (auto listing = catalog.listing())
        show_listing(std::move(listing));
    else
        show_loading();
}

TTSManagerDialog::~TTSManagerDialog()
{
    // The rows hold copies of the voices, not the listing: it can go first.
    release_listing(std::move(m_shown));
}

void TTSManagerDialog::show_loading()
{
    m_notice->hide();
    voice_list->clear();
    voice_list->addTopLevelItem(new QTreeWidgetItem(QStringList{kLoading}));
    voice_list->setEnabled(false);
    voice_list->setAccessibleDescription(kLoading);
}

void TTSManagerDialog::on_listed()
{
    std::shared_ptr<const VoiceListing> listing = VoiceCatalog::instance().listing();
    if (!listing || listing == m_shown)
        return;
    // A fresh listing of the same voices changes nothing on screen.
    if (m_shown && *listing == *m_shown)
        return;
    // Refilled while open: the choices made so far carry over.
    if (m_shown)
        selected_voices = get_selected_voices();
    show_listing(std::move(listing));
}

void TTSManagerDialog::show_listing(std::shared_ptr<const VoiceListing> listing)
{
    release_listing(std::exchange(m_shown, std::move(listing)));
    const qsizetype count = m_shown->size();

    // One row per voice; a voice's variants get theirs when its group is
    // first opened or searched, so that the dialog makes and later frees a
    // hundred rows rather than thirteen thousand.
    m_variants = QList<QList<int>>(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (const int parent = m_shown->parent(i); parent >= 0)
            m_variants[parent].append(int(i));
    }
    voice_list->setUpdatesEnabled(false);
    voice_list->clear();
    m_voice_tree->defer_layout();
    m_rows = QList<QTreeWidgetItem *>(count, nullptr);
    m_row_hidden = QList<bool>(count, false);
    QList<QTreeWidgetItem *> top_level;
    for (qsizetype i = 0; i < count; ++i) {
        if (m_shown->parent(i) >= 0)
            continue;
        m_rows[i] = make_row(int(i));
        if (!m_variants[i].isEmpty())
            m_rows[i]->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        top_level.append(m_rows[i]);
    }
    voice_list->addTopLevelItems(top_level);

    m_opened_groups.clear();
    for (qsizetype i = 0; i < count; ++i) {
        if (!was_selected(int(i)))
            continue;
        // A chosen variant is shown, not folded away under its voice.
        if (const int parent = m_shown->parent(i); parent >= 0) {
            make_variant_rows(parent);
            m_rows[parent]->setExpanded(true);
        }
        m_rows[i]->setSelected(true);
    }
    // No voices: the notice says why and what to do, in as many lines as
    // it takes.
    QString why;
    if (count == 0) {
        const SpeechResult<void> &listed = m_shown->outcome();
        why = listed ? QStringLiteral("Nessuna voce installata.")
                     : QStringLiteral("Nessuna voce: ") + listed.message() + u'.';
        why += u' ' + no_voice_advice();
    }
    m_notice->setText(why);
    m_notice->setVisible(!why.isEmpty());
    fit_notice(width());
    voice_list->setEnabled(count > 0);
    voice_list->setAccessibleDescription(why);
    apply_filter();
    voice_list->setUpdatesEnabled(true);
}

// The notice wraps, so the height it needs follows the width: the dialog is
// kept at least that tall, also when the notice comes while it is open.
void TTSManagerDialog::fit_notice(int width)
{
    int needed = 0;
    if (!m_notice->isHidden()) {
        layout()->activate();
        needed = layout()->totalHeightForWidth(width);
    }
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void TTSManagerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fit_notice(event->size().width());
}

QTreeWidgetItem *TTSManagerDialog::make_row(int voice) const
{
    auto *row = new QTreeWidgetItem(QStringList{m_shown->label(voice)});
    row->setData(0, Qt::UserRole, QVariant::fromValue(m_shown->voice(voice)));
    row->setData(0, kVoiceIndexRole, voice);
    return row;
}

void TTSManagerDialog::make_variant_rows(int voice)
{
    QTreeWidgetItem *group = m_rows[voice];
    if (m_variants[voice].isEmpty() || group->childCount() > 0)
        return;
    QList<QTreeWidgetItem *> children;
    children.reserve(m_variants[voice].size());
    for (int variant : m_variants[voice]) {
        m_rows[variant] = make_row(variant);
        children.append(m_rows[variant]);
    }
    group->addChildren(children);
    // Made while a filter is on: they follow it like the others.
    for (int variant : m_variants[voice]) {
        if (!m_matches.value(variant, true)) {
            m_row_hidden[variant] = true;
            m_rows[variant]->setHidden(true);
        }
    }
}

void TTSManagerDialog::on_group_opened(QTreeWidgetItem *group)
{
    const int voice = group->data(0, kVoiceIndexRole).toInt();
    make_variant_rows(voice);
    if (!m_filtering)
        m_opened_groups.insert(voice);
}

void TTSManagerDialog::on_group_closed(QTreeWidgetItem *group)
{
    if (!m_filtering)
        m_opened_groups.remove(group->data(0, kVoiceIndexRole).toInt());
}

void TTSManagerDialog::apply_filter()
{
    if (!m_shown)
        return;
    const QString needle = fold_for_search(m_filter_edit->text().trimmed());
    const qsizetype count = m_shown->size();
    m_matches = QList<bool>(count);
    m_variant_matches = QList<bool>(count, false);
    for (qsizetype i = 0; i < count; ++i) {
        m_matches[i] = m_shown->matches(i, needle);
        if (const int parent = m_shown->parent(i); parent >= 0 && m_matches[i])
            m_variant_matches[parent] = true;
    }
    m_filtering = !needle.isEmpty();

    // The voices at once; their variants a few groups at a time, so that a
    // short text matching thousands of variants never holds up the window.
    m_voice_tree->defer_layout();
    m_pending_groups.clear();
    for (qsizetype i = 0; i < count; ++i) {
        if (!m_rows[i] || m_shown->parent(i) >= 0)
            continue;
        // A voice stays on show while one of its variants matches.
        show_row(int(i), m_matches[i] || m_variant_matches[i]);
        if (!m_variants[i].isEmpty())
            m_pending_groups.append(int(i));
    }
    m_next_pending = 0;
    filter_groups();
}

void TTSManagerDialog::filter_groups()
{
    constexpr qint64 kSliceNs = 2'000'000;
    QElapsedTimer slice;
    slice.start();
    m_voice_tree->defer_layout();
    while (m_next_pending < m_pending_groups.size()) {
        const int group = m_pending_groups[m_next_pending++];
        if (m_filtering && m_variant_matches[group])
            make_variant_rows(group);
        for (int variant : m_variants[group]) {
            if (m_rows[variant])
                show_row(variant, m_matches[variant]);
        }
        const bool open = m_filtering ? m_variant_matches[group] : m_opened_groups.contains(group);
        if (m_rows[group]->isExpanded() != open)
            m_rows[group]->setExpanded(open);
        if (slice.nsecsElapsed() >= kSliceNs) {
            m_filter_later->start();
            return;
        }
    }
}

void TTSManagerDialog::show_row(int voice, bool show)
{
    if (m_row_hidden[voice] == !show)
        return;
    m_row_hidden[voice] = !show;
    m_rows[voice]->setHidden(!show);
}

bool TTSManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter_edit && event->type() == QEvent::KeyPress) {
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
    if (!m_shown)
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

bool TTSManagerDialog::was_selected(int voice) const
{
    return std::any_of(selected_voices.cbegin(), selected_voices.cend(),
                       [&](const VoiceInfo &chosen) { return m_shown->has_id(voice, chosen.id); });
}

QList<VoiceInfo> TTSManagerDialog::get_selected_voices() const
{
    // Before the voices are known nothing can have been changed.
    if (!m_shown)
        return selected_voices;
    QList<VoiceInfo> voices;
    for (const QTreeWidgetItem *item : m_voice_tree->chosen_items())
        voices.append(item->data(0, Qt::UserRole).value<VoiceInfo>());
    return voices;
}
