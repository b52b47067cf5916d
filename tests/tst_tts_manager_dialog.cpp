/*
 * Drives the voice dialog through its real widgets, with a scripted engine behind it, and checks
 * what it lists, how choosing and filtering combine, and what it says when there is nothing to
 * choose. A test puts its services in place first, then builds the dialog, waits for the listing
 * to arrive through the event loop, and reads back rows, ids or the notice. VoiceCatalog keeps its
 * listing for the whole process, so it outlives a dialog and even a test. That is why several
 * tests that count listings first wait until none is running, and why a changed clock or time
 * bound is put back on the way out.
 */
#include "app/main_window.h"
#include "platform/system_voices.h"
#include "speech/engine_host.h"
#include "speech/tts_manager_dialog.h"
#include "speech/voice_catalog.h"
#include "support/fake_services.h"
#include "support/fake_speech_engine.h"
#include "support/modal.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

namespace {

// Reads both strings as UTF-8, so that names such as "Zoë" and "Français" arrive with their
// accents, which the filter rows depend on.
VoiceInfo voice(const char *id, const char *name, QStringList languages)
{
    return {QString::fromUtf8(id), QString::fromUtf8(name), std::move(languages)};
}

// In no particular order, so that sorting by the dialog would show.
const QList<VoiceInfo> kInstalled = {
    voice("v-zeta", "Zeta", {"it"}),    voice("v-alfa", "Alfa", {"en", "en-gb"}),
    voice("v-muta", "Muta", {}),        voice("twin-1", "Gemella", {"it"}),
    voice("twin-2", "Gemella", {"it"}),
};

// Voices with espeak-ng's variants, as the speech engine orders them.
const QList<VoiceInfo> kWithVariants = {
    voice("it", "Italian", {"it"}),           voice("it+adam", "Italian+Adam", {"it"}),
    voice("it+zoe", "Italian+Zoë", {"it"}),   voice("en", "English", {"en"}),
    voice("en+adam", "English+Adam", {"en"}), voice("fr", "Français", {"fr-fr"}),
    voice("worf", "Klingon+Worf", {"tlh"}), // no base voice: a voice of its own
};

// Keeps the order of the voices, so a comparison of ids checks the order as well as which voices
// are there.
QStringList ids(const QList<VoiceInfo> &voices)
{
    QStringList list;
    for (const VoiceInfo &v : voices)
        list.append(v.id);
    return list;
}

// The result follows the order of the wanted ids, not that of the installed voices. {"v-muta",
// "v-zeta"} gives Muta before Zeta, which lets a test see whether the dialog puts them back in
// list order.
QList<VoiceInfo> by_ids(const QStringList &wanted, const QList<VoiceInfo> &installed = kInstalled)
{
    QList<VoiceInfo> voices;
    for (const QString &id : wanted) {
        const auto it = std::find_if(installed.cbegin(), installed.cend(),
                                     [&](const VoiceInfo &v) { return v.id == id; });
        // A voice the engine no longer reports keeps its own name.
        voices.append(it != installed.cend() ? *it : VoiceInfo{id, id, {}});
    }
    return voices;
}

// The test keeps its own pointer to the state after handing it to the services. Through it a test
// can hold back an answer, change the voices or count the listings while the dialog runs.
std::shared_ptr<FakeSpeechState> speech_with(QList<VoiceInfo> voices)
{
    auto speech = std::make_shared<FakeSpeechState>();
    speech->voices = std::move(voices);
    return speech;
}

// Found by object name, like the two lookups below, so renaming the widget in the dialog makes
// this return null.
QTreeWidget *voice_list(QWidget *dialog)
{
    return dialog->findChild<QTreeWidget *>(QStringLiteral("voice_list"));
}

QLineEdit *voice_filter(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("voice_filter"));
}

QLabel *voice_notice(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("voice_notice"));
}

// The notice as the dialog shows it: its text when every line of it is inside
// the dialog, else what is cut off.
QString notice_shown_whole(QWidget *dialog)
{
    QLabel *notice = voice_notice(dialog);
    if (!notice->isVisible())
        return QStringLiteral("(hidden)");
    // The notice's own coordinates start at its corner, so that corner is mapped into the dialog
    // before the two rectangles can be compared.
    const QRect inside = QRect(notice->mapTo(dialog, QPoint(0, 0)), notice->size());
    if (!dialog->rect().contains(inside))
        return QStringLiteral("(outside the dialog)");
    // The wrapped text needs a certain height at the present width. If it needs 60 pixels and the
    // label has 40, the last lines are missing although the label itself lies inside the dialog.
    if (notice->heightForWidth(notice->width()) > notice->height())
        return QStringLiteral("(cut off)");
    return notice->text();
}

// The rows on show, top to bottom; a variant under its voice starts with "> ".
QStringList shown_rows(QTreeWidget *list)
{
    // Walks two levels, voices and their variants, as the view would draw them. A hidden voice
    // takes its variants with it, and a folded one adds only its own row.
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = list->topLevelItem(i);
        if (top->isHidden())
            continue;
        rows.append(top->text(0));
        if (!top->isExpanded())
            continue;
        for (int c = 0; c < top->childCount(); ++c) {
            if (!top->child(c)->isHidden())
                rows.append(QStringLiteral("> ") + top->child(c)->text(0));
        }
    }
    return rows;
}

// Searches variants as well as voices, and finds hidden rows too. Where two rows share a label,
// such as the two "Gemella (it)", only the first is returned, so the twins have to be reached by
// index.
QTreeWidgetItem *row_labelled(QTreeWidget *list, const QString &label)
{
    const QList<QTreeWidgetItem *> found =
        list->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Types as a keyboard would, accented letters included.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 because a line edit inserts the text the event carries. That spares a
        // key code for letters such as "ë", and sending straight to the widget works without
        // keyboard focus.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void click(QTreeWidget *list, QTreeWidgetItem *item)
{
    // The rectangle below is in viewport coordinates and a click must land inside the viewport, so
    // a row further down is scrolled into view first.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// A dialog on screen, its voices listed.
struct OpenDialog {
    // The services must be in place before this runs, since showing the dialog and waiting for its
    // voices happens right here.
    OpenDialog(QList<VoiceInfo> selected = {})
        : dialog(nullptr, std::move(selected))
    {
        dialog.show();
        // Listed: the voices to choose from, or the notice saying why there are none.
        ok = QTest::qWaitForWindowExposed(&dialog) && QTest::qWaitFor([&] {
                 return voice_list(&dialog)->isEnabled() || voice_notice(&dialog)->isVisible();
             });
    }
    TTSManagerDialog dialog;
    // Stays false when the window is not exposed or the listing does not end in time. A failed
    // check inside the constructor would only leave the constructor, so the test itself has to
    // verify this flag.
    bool ok = false;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data runs
// before its namesake and supplies the rows it is repeated for, so the two names must stay in
// step.
class TestTtsManagerDialog : public QObject {
    Q_OBJECT

private slots:
    void lists_voices_in_engine_order_under_their_labels();
    void selection_data();
    void selection();
    void loading_row_until_the_engine_answers();
    void variants_sit_under_their_voice();
    void filter_data();
    void filter();
    void filtered_out_voices_stay_chosen();
    void thousands_of_variants_filter_in();
    void keys_filter_first_then_down_into_the_list();
    void listed_once_and_again_when_a_voice_went_missing();
    void a_new_listing_while_open_keeps_the_choices();
    void without_engine_lists_nothing();
    void a_listing_over_a_minute_old_is_taken_again();
    void a_failed_listing_is_asked_again_data();
    void a_failed_listing_is_asked_again();
    void the_window_lists_once_it_is_on_screen();
    void the_window_works_while_the_engine_hangs();
    void no_voice_says_why_and_what_to_do_data();
    void no_voice_says_why_and_what_to_do();
};

void TestTtsManagerDialog::lists_voices_in_engine_order_under_their_labels()
{
    // Declared before the dialog, so that it is destroyed after it and the dialog never outlives
    // the services it was opened with.
    ScopedServices services(fake_speech_services(speech_with(kInstalled), no_services()));
    OpenDialog open;
    QVERIFY(open.ok);
    TTSManagerDialog &dialog = open.dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestione Voci TTS"));
    QCOMPARE(dialog.minimumWidth(), 400);
    QTreeWidget *list = voice_list(&dialog);
    QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(list->accessibleName(), QStringLiteral("Voci installate"));
    QVERIFY(list->accessibleDescription().isEmpty());

    // No voice in kInstalled is a variant of another, so all five become top-level rows and a row
    // number is also an index into kInstalled.
    QCOMPARE(list->topLevelItemCount(), int(kInstalled.size()));
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        // Compared by id because the labels cannot tell the twins apart: a swap of rows 3 and 4
        // would leave the text the same.
        QCOMPARE(list->topLevelItem(row)->data(0, Qt::UserRole).value<VoiceInfo>().id,
                 kInstalled[row].id);
    }
    // A label is the name followed by the languages in brackets, and a voice without languages
    // keeps the empty brackets.
    const QStringList expected = {"Zeta (it)", "Alfa (en, en-gb)", "Muta ()", "Gemella (it)",
                                  "Gemella (it)"};
    QCOMPARE(shown_rows(list), expected);

    QLineEdit *filter = voice_filter(&dialog);
    QVERIFY(filter);
    QCOMPARE(filter->accessibleName(), QStringLiteral("Filtra le voci"));
    QVERIFY(!filter->toolTip().isEmpty());
    QVERIFY(!filter->whatsThis().isEmpty());
    QVERIFY(filter->text().isEmpty());
    // The filter stands above the list.
    QVERIFY(filter->geometry().bottom() < list->geometry().top());

    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

// Clicked rows index kInstalled: 0 is Zeta, 1 Alfa, 2 Muta, 3 and 4 the twins. The expected ids
// put voices selected at opening first, in list order, then the ones clicked.
void TestTtsManagerDialog::selection_data()
{
    QTest::addColumn<QStringList>("opened_with");
    QTest::addColumn<QList<int>>("clicked_rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing chosen, nothing clicked")
        << QStringList{} << QList<int>{} << QStringList{};
    QTest::newRow("two chosen reopen selected, in list order")
        << QStringList{"v-muta", "v-zeta"} << QList<int>{} << QStringList{"v-zeta", "v-muta"};
    // Zeta and Alfa start selected. The click on row 0 toggles Zeta off and leaves Alfa alone,
    // where a single-selection list would have chosen Zeta.
    QTest::newRow("a click deselects a chosen voice")
        << QStringList{"v-zeta", "v-alfa"} << QList<int>{0} << QStringList{"v-alfa"};
    QTest::newRow("clicks add to the chosen voices")
        << QStringList{"v-zeta"} << QList<int>{2} << QStringList{"v-zeta", "v-muta"};
    // by_ids makes up a record for "v-gone", but no row carries that id once the voices are
    // listed, so only Alfa comes back.
    QTest::newRow("a vanished voice is dropped")
        << QStringList{"v-gone", "v-alfa"} << QList<int>{} << QStringList{"v-alfa"};
    // Row 4 is the second "Gemella (it)". Matching by name or label would give back "twin-1", or
    // both.
    QTest::newRow("twins with one name are separate voices")
        << QStringList{} << QList<int>{4} << QStringList{"twin-2"};
    QTest::newRow("both twins") << QStringList{"twin-1"} << QList<int>{4}
                                << QStringList{"twin-1", "twin-2"};
    QTest::newRow("a click on and off again") << QStringList{} << QList<int>{1, 1} << QStringList{};
}

void TestTtsManagerDialog::selection()
{
    QFETCH(QStringList, opened_with);
    QFETCH(QList<int>, clicked_rows);
    QFETCH(QStringList, expected);

    ScopedServices services(fake_speech_services(speech_with(kInstalled), no_services()));
    // The voices to reopen with are full records, as an earlier use of the dialog would have
    // returned them.
    OpenDialog open(by_ids(opened_with));
    QVERIFY(open.ok);
    QTreeWidget *list = voice_list(&open.dialog);
    for (int row : clicked_rows)
        click(list, list->topLevelItem(row));

    const QList<VoiceInfo> chosen = open.dialog.get_selected_voices();
    QCOMPARE(ids(chosen), expected);
    // The whole record comes back, not only the id.
    for (const VoiceInfo &v : chosen)
        QCOMPARE(voice_label(v), voice_label(by_ids({v.id}).first()));
}

// OpenDialog cannot be used here: its constructor waits for the listing to end, and the gate holds
// the listing back until the test lets it go.
void TestTtsManagerDialog::loading_row_until_the_engine_answers()
{
    auto speech = speech_with(kInstalled);
    speech->listing_gated = true; // the engine answers only when released
    ScopedServices services(fake_speech_services(speech, no_services()));

    // Built and shown while the engine has not answered.
    TTSManagerDialog dialog(nullptr, by_ids({"v-muta"}));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *list = voice_list(&dialog);
    // The loading text is itself a row, so the list is disabled to keep it from being chosen as if
    // it were a voice.
    QVERIFY(!list->isEnabled());
    QCOMPARE(shown_rows(list), QStringList{"Caricamento delle voci…"});
    QCOMPARE(list->accessibleName(), QStringLiteral("Voci installate"));
    QCOMPARE(list->accessibleDescription(), QStringLiteral("Caricamento delle voci…"));
    // OK now would give back the voices the dialog was opened with.
    QCOMPARE(ids(dialog.get_selected_voices()), QStringList{"v-muta"});

    speech->release_listing();
    // The answer reaches the dialog through the event loop, so the test polls instead of checking
    // at once.
    QTRY_VERIFY(list->isEnabled());
    QCOMPARE(list->topLevelItemCount(), int(kInstalled.size()));
    QVERIFY(list->accessibleDescription().isEmpty());
    // The voice passed to the constructor has now become a selected row. The result is the same as
    // before the listing, though it no longer rests on the opening choice alone.
    QCOMPARE(ids(dialog.get_selected_voices()), QStringList{"v-muta"});
    QVERIFY(row_labelled(list, QStringLiteral("Muta ()"))->isSelected());
}

void TestTtsManagerDialog::variants_sit_under_their_voice()
{
    ScopedServices services(fake_speech_services(speech_with(kWithVariants), no_services()));
    // The second argument matters: by default by_ids looks among kInstalled, which has no
    // "en+adam", and would make up a record without name or languages.
    OpenDialog open(by_ids({"en+adam"}, kWithVariants));
    QVERIFY(open.ok);
    QTreeWidget *list = voice_list(&open.dialog);
    // A chosen variant opens its voice's group; the others stay folded.
    const QStringList expected = {"Italian (it)", "English (en)", "> English+Adam (en)",
                                  "Français (fr-fr)", "Klingon+Worf (tlh)"};
    QCOMPARE(shown_rows(list), expected);
    QTreeWidgetItem *italian = row_labelled(list, QStringLiteral("Italian (it)"));
    // With this policy the fold mark is drawn whether or not child rows exist yet. The children
    // are therefore counted only after the group is unfolded below.
    QCOMPARE(italian->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Each row is one voice: a voice and its variant are chosen apart.
    click(list, row_labelled(list, QStringLiteral("English (en)")));
    // The variant comes first because it was selected at opening, and its voice follows because it
    // was clicked later, although the list shows them the other way round.
    QCOMPARE(ids(open.dialog.get_selected_voices()), (QStringList{"en+adam", "en"}));
    // Unfolded first, so that the row for "Italian+Zoë" is there to be found and clicked.
    italian->setExpanded(true);
    QCOMPARE(italian->childCount(), 2);
    click(list, row_labelled(list, QStringLiteral("Italian+Zoë (it)")));
    QCOMPARE(ids(open.dialog.get_selected_voices()), (QStringList{"en+adam", "en", "it+zoe"}));
}

// The expected rows come from kWithVariants, written as shown_rows gives them: "> " marks a
// variant, and a folded group shows only its voice.
void TestTtsManagerDialog::filter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("empty: every voice, variants folded")
        << ""
        << QStringList{"Italian (it)", "English (en)", "Français (fr-fr)", "Klingon+Worf (tlh)"};
    QTest::newRow("upper case, a voice and its variants")
        << "ITAL" << QStringList{"Italian (it)", "> Italian+Adam (it)", "> Italian+Zoë (it)"};
    // "Italian" and "English" do not contain the typed text. They stay on show because a variant
    // below them matches, and their groups are opened so that it can be seen.
    QTest::newRow("a variant shows under its voice")
        << "adam"
        << QStringList{"Italian (it)", "> Italian+Adam (it)", "English (en)",
                       "> English+Adam (en)"};
    QTest::newRow("accents ignored in the name") << "francais" << QStringList{"Français (fr-fr)"};
    QTest::newRow("accents typed") << "ZOË" << QStringList{"Italian (it)", "> Italian+Zoë (it)"};
    // Accents are dropped on both sides before comparing: "zòe" and the end of "Italian+Zoë" both
    // come down to "zoe".
    QTest::newRow("accent typed, none in the name")
        << "zòe" << QStringList{"Italian (it)", "> Italian+Zoë (it)"};
    // The hyphen occurs only in the language "fr-fr" and not in the name, so this row matches
    // through the language alone.
    QTest::newRow("by language") << "fr-" << QStringList{"Français (fr-fr)"};
    QTest::newRow("blanks around") << "  tlh " << QStringList{"Klingon+Worf (tlh)"};
    // "worf" is in the name and "tlh" is the language, but neither holds the whole typed text, so
    // nothing is shown.
    QTest::newRow("not across name and language") << "worf tlh" << QStringList{};
    QTest::newRow("nothing matches") << "xyz" << QStringList{};
}

void TestTtsManagerDialog::filter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);

    ScopedServices services(fake_speech_services(speech_with(kWithVariants), no_services()));
    OpenDialog open;
    QVERIFY(open.ok);
    // Goes through type() and not QTest::keyClicks because some rows hold accented letters. The
    // empty row sends no key and checks the list as it opened.
    type(voice_filter(&open.dialog), typed);
    QTRY_COMPARE(shown_rows(voice_list(&open.dialog)), shown);
    // Emptied again, the list is as it opened.
    voice_filter(&open.dialog)->clear();
    // Four rows are the four voices that are no variant: Italian, English, Français and
    // Klingon+Worf. Any group left open by the filter would raise the number.
    QTRY_COMPARE(shown_rows(voice_list(&open.dialog)).size(), 4);
}

void TestTtsManagerDialog::filtered_out_voices_stay_chosen()
{
    ScopedServices services(fake_speech_services(speech_with(kWithVariants), no_services()));
    OpenDialog open(by_ids({"it+adam"}, kWithVariants));
    QVERIFY(open.ok);
    QTreeWidget *list = voice_list(&open.dialog);
    QLineEdit *filter = voice_filter(&open.dialog);
    click(list, row_labelled(list, QStringLiteral("English (en)")));
    QCOMPARE(ids(open.dialog.get_selected_voices()), (QStringList{"it+adam", "en"}));

    // From here on both chosen rows are hidden. The result must still hold them, in front of the
    // voice clicked while the filter is on.
    QTest::keyClicks(filter, QStringLiteral("fran"));
    QTRY_COMPARE(shown_rows(list), QStringList{"Français (fr-fr)"});
    click(list, row_labelled(list, QStringLiteral("Français (fr-fr)")));
    QCOMPARE(ids(open.dialog.get_selected_voices()), (QStringList{"it+adam", "en", "fr"}));

    // Select-all takes the rows on show and leaves the hidden ones chosen.
    filter->clear();
    QTest::keyClicks(filter, QStringLiteral("adam"));
    // Two voices, each with its one matching variant. Waiting for this number ensures that
    // select-all below acts on the filtered list.
    QTRY_COMPARE(shown_rows(list).size(), 4);
    list->setFocus();
    QTest::keySequence(list, QKeySequence::SelectAll);
    QStringList chosen = ids(open.dialog.get_selected_voices());
    // Sorted because only membership matters here. The four rows on show are now chosen, and "fr",
    // hidden by the filter, is the fifth.
    chosen.sort();
    QCOMPARE(chosen, (QStringList{"en", "en+adam", "fr", "it", "it+adam"}));

    open.dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(open.dialog.result(), int(QDialog::Accepted));
    // The choice must still be readable after OK has closed the dialog, hidden voices included,
    // since that is when a caller asks for it.
    QCOMPARE(open.dialog.get_selected_voices().size(), 5);
}

void TestTtsManagerDialog::thousands_of_variants_filter_in()
{
    // As many as espeak-ng installs: 131 voices with 101 variants each.
    QList<VoiceInfo> voices;
    // The part before the "+" equals the name of the voice appended just before, which is what
    // puts each variant in that voice's group: 131 voices and 131 × 101 variants make 13,362.
    for (int l = 0; l < 131; ++l) {
        const QString name = QStringLiteral("Lingua%1").arg(l);
        voices.append({name, name, {QStringLiteral("x%1").arg(l)}});
        for (int v = 0; v < 101; ++v) {
            const QString variant = name + QStringLiteral("+Variante%1").arg(v);
            voices.append({variant, variant, {QStringLiteral("x%1").arg(l)}});
        }
    }
    ScopedServices services(fake_speech_services(speech_with(voices), no_services()));
    OpenDialog open;
    QVERIFY(open.ok);
    QTreeWidget *list = voice_list(&open.dialog);
    QCOMPARE(shown_rows(list).size(), 131);

    // Every voice with its variants 1 and 10 to 19. Each key filters all
    // 13,362 voices: seconds under a sanitizer on a busy machine.
    constexpr int kFilteredWithin = 60000;
    QTest::keyClicks(voice_filter(&open.dialog), QStringLiteral("variante1"));
    // Thirteen rows for each voice: its own, Variante1, the ten from Variante10 to Variante19, and
    // Variante100, since v runs up to 100. That makes 1703 rows in all.
    QTRY_COMPARE_WITH_TIMEOUT(shown_rows(list).size(), 131 * 13, kFilteredWithin);
    QTest::keyClick(voice_filter(&open.dialog), Qt::Key_5);
    // The text is now "variante15", which matches one variant in each group. With the voice's own
    // row that is two rows for each voice, 262 in all.
    QTRY_COMPARE_WITH_TIMEOUT(shown_rows(list).size(), 131 * 2, kFilteredWithin);
    QCOMPARE(shown_rows(list).mid(0, 2),
             (QStringList{"Lingua0 (x0)", "> Lingua0+Variante15 (x0)"}));
    voice_filter(&open.dialog)->clear();
    QTRY_COMPARE_WITH_TIMEOUT(shown_rows(list).size(), 131, kFilteredWithin);
}

void TestTtsManagerDialog::keys_filter_first_then_down_into_the_list()
{
    ScopedServices services(fake_speech_services(speech_with(kWithVariants), no_services()));
    OpenDialog open;
    QVERIFY(open.ok);
    // QApplication::focusWidget() gives a widget only while a window of the application is active,
    // so the focus checks below need this and the wait after it.
    open.dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&open.dialog));
    QLineEdit *filter = voice_filter(&open.dialog);
    QTreeWidget *list = voice_list(&open.dialog);
    // Nothing has been clicked yet: the filter has the focus from the moment the dialog opens, and
    // typing can start at once.
    QCOMPARE(QApplication::focusWidget(), filter);

    QTest::keyClicks(filter, QStringLiteral("english"));
    // Down leaves the line edit and puts the cursor on the first row on show. "Italian (it)" comes
    // earlier in the list but is hidden by the filter.
    QTest::keyClick(filter, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("English (en)"));
    // Moving changes nothing; Space chooses the voice under the cursor.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("English+Adam (en)"));
    QVERIFY(open.dialog.get_selected_voices().isEmpty());
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(ids(open.dialog.get_selected_voices()), QStringList{"en+adam"});
}

void TestTtsManagerDialog::listed_once_and_again_when_a_voice_went_missing()
{
    auto speech = speech_with(kInstalled);
    ScopedServices services(fake_speech_services(speech, no_services()));
    {
        // The inner block destroys this dialog before the second one is built, so the second can
        // only get its voices from the catalog.
        OpenDialog first;
        QVERIFY(first.ok);
    }
    QCOMPARE(speech->listings(), 1);
    {
        // Kept for the process: the next dialog has its voices at once.
        TTSManagerDialog second(nullptr, {});
        // Checked straight after construction, without showing the dialog or running the event
        // loop, so a listing started now could not have delivered its voices yet.
        QVERIFY(voice_list(&second)->isEnabled());
        QCOMPARE(voice_list(&second)->topLevelItemCount(), int(kInstalled.size()));
    }
    QCOMPARE(speech->listings(), 1);

    // A job found its voice gone: the kept list is not shown again.
    speech->voices.removeFirst();
    // Without this the listing just taken would still count as fresh, and the third dialog would
    // show five voices, the removed one among them.
    VoiceCatalog::mark_stale();
    OpenDialog third;
    QVERIFY(third.ok);
    QCOMPARE(speech->listings(), 2);
    QCOMPARE(voice_list(&third.dialog)->topLevelItemCount(), int(kInstalled.size()) - 1);
}

void TestTtsManagerDialog::a_new_listing_while_open_keeps_the_choices()
{
    ScopedServices services(fake_speech_services(speech_with(kInstalled), no_services()));
    OpenDialog open(by_ids({"v-zeta"}));
    QVERIFY(open.ok);
    QTreeWidget *list = voice_list(&open.dialog);
    click(list, list->topLevelItem(2)); // "Muta"
    QTest::keyClicks(voice_filter(&open.dialog), QStringLiteral("m"));

    // Voices installed meanwhile arrive with the next listing (here: other services).
    QList<VoiceInfo> more = kInstalled;
    // Put in front, so that every earlier voice moves down one row. Choices kept by row number
    // would now point at the wrong voices; only ids carry them over.
    more.prepend(voice("v-nuova", "Nuova", {"it"}));
    ScopedServices changed(fake_speech_services(speech_with(more), no_services()));
    // No minute has passed and nothing was marked stale, so it is the change of services that
    // makes the catalog list again.
    VoiceCatalog::instance().refresh_if_stale();
    QTRY_COMPARE(list->topLevelItemCount(), int(more.size()));
    QCOMPARE(ids(open.dialog.get_selected_voices()), (QStringList{"v-zeta", "v-muta"}));
    // The filter still applies, and hides the chosen "Zeta".
    QTRY_COMPARE(shown_rows(list), (QStringList{"Muta ()", "Gemella (it)", "Gemella (it)"}));
}

void TestTtsManagerDialog::without_engine_lists_nothing()
{
    ScopedServices services(no_services());
    OpenDialog open(by_ids({"v-zeta"}));
    QVERIFY(open.ok);
    QCOMPARE(voice_list(&open.dialog)->topLevelItemCount(), 0);
    // Once the listing has ended without voices, the opening choice is gone too. While a listing
    // is still running, the dialog gives that choice back instead.
    QVERIFY(open.dialog.get_selected_voices().isEmpty());
}

void TestTtsManagerDialog::a_listing_over_a_minute_old_is_taken_again()
{
    // The catalog is shared by all tests, so a listing left over from an earlier one has to end
    // before its clock is exchanged.
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    // The catalog's clock, moved by hand: no real minute goes by.
    auto now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    // The pointer is captured by value, so the time stays valid for as long as the catalog holds
    // this function, and the test moves it by changing the value pointed to.
    VoiceCatalog::set_clock([now] { return *now; });
    // A destructor does the restoring because a failed check returns from the test early. Without
    // it the later tests would run on a clock that stands still.
    struct PutBack {
        ~PutBack() { VoiceCatalog::set_clock({}); }
    } put_back;
    auto speech = speech_with(kInstalled);
    ScopedServices services(fake_speech_services(speech, no_services()));
    const auto open_once = [&] {
        OpenDialog open;
        QVERIFY(open.ok);
        QCOMPARE(voice_list(&open.dialog)->topLevelItemCount(), int(kInstalled.size()));
    };

    open_once();
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    QCOMPARE(speech->listings(), 1);
    *now += VoiceCatalog::kMaxAge - std::chrono::seconds(1);
    // The listing is now one second younger than kMaxAge and must be kept. The two seconds added
    // further down make it one second older than kMaxAge.
    open_once();
    // Waiting first gives a listing started by mistake the time to end, so that it would show up
    // in the count below.
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    QCOMPARE(speech->listings(), 1);
    *now += std::chrono::seconds(2);
    // Over a minute old: shown while it is taken again.
    open_once();
    // The dialog shows the old voices at once and may close before the new listing is done, so the
    // count is read only after that has ended.
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    QCOMPARE(speech->listings(), 2);
}

void TestTtsManagerDialog::a_failed_listing_is_asked_again_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QList<VoiceInfo>>("voices");
    QTest::addColumn<int>("listings"); // after two dialogs
    QTest::newRow("service unreachable: asked again") << true << kInstalled << 2;
    // An empty answer is still an answer: the second dialog reuses it, whereas a failure has to be
    // asked again.
    QTest::newRow("no voice installed: kept") << false << QList<VoiceInfo>{} << 1;
    QTest::newRow("voices listed: kept") << false << kInstalled << 1;
}

void TestTtsManagerDialog::a_failed_listing_is_asked_again()
{
    QFETCH(bool, fails);
    QFETCH(QList<VoiceInfo>, voices);
    QFETCH(int, listings);
    // No listing of an earlier test may count here.
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    auto speech = speech_with(voices);
    if (fails)
        speech->listing_failure =
            Failure(SpeechFailure::Unreachable, QStringLiteral("impossibile collegarsi"));
    ScopedServices services(fake_speech_services(speech, no_services()));
    // The second dialog opens on what the first one left in the catalog, so the total shows
    // whether that result was kept (1) or asked for again (2).
    for (int opened = 0; opened < 2; ++opened) {
        OpenDialog open;
        QVERIFY(open.ok);
        // A failed listing shows no voice, as an empty one does.
        QCOMPARE(voice_list(&open.dialog)->topLevelItemCount(), fails ? 0 : int(voices.size()));
    }
    // The failed listing is shown (empty) while the next one runs.
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    QCOMPARE(speech->listings(), listings);
}

void TestTtsManagerDialog::the_window_lists_once_it_is_on_screen()
{
    auto speech = speech_with(kInstalled);
    ScopedServices services(fake_speech_services(speech, no_services()));
    MainWindow window;
    // Gives anything the constructor may have queued a chance to run, so that the count of zero
    // means more than that the event loop has not turned yet.
    QCoreApplication::processEvents();
    // Nothing is listed while the window is built and not yet drawn.
    QCOMPARE(speech->listings(), 0);
    window.show();
    QTRY_COMPARE(speech->listings(), 1);

    // The dialog then opens with every voice at once.
    bool listed_at_once = false;
    // Set up before the click because the dialog is modal: click() returns only once it is closed,
    // so whatever looks at it must already be waiting.
    ModalAnswer answer([&](QWidget *dialog) {
        listed_at_once = voice_list(dialog)->isEnabled() &&
                         voice_list(dialog)->topLevelItemCount() == int(kInstalled.size());
        press_dialog_button(dialog, QDialogButtonBox::Cancel);
    });
    // A listing that was counted may not have reached the catalog yet. The dialog can open with
    // its voices at once only after that.
    QTRY_VERIFY(VoiceCatalog::instance().listing());
    window.findChild<QPushButton *>(QStringLiteral("tts_manager_button"))->click();
    QVERIFY(answer.ran());
    QVERIFY(listed_at_once);
    QCOMPARE(speech->listings(), 1);
}

// A speech engine that never comes up holds neither the window nor its voice
// dialog: the window is built and drawn, and the dialog, opened from its
// button, lists no voice and says why.
void TestTtsManagerDialog::the_window_works_while_the_engine_hangs()
{
    // Starts with no permits, so every opening of the engine blocks. The pointer is shared because
    // the threads stuck on it may outlast the calls that started them.
    auto gate = std::make_shared<QSemaphore>();
    // Let go last, so that the hung openings' threads can end.
    const auto release = qScopeGuard([gate] {
        // Each blocked opening takes one permit, and a hundred leaves plenty to spare. The wait
        // below keeps the threads from running on into the next test.
        gate->release(100);
        QTRY_COMPARE(engine_threads_left_behind(), 0);
    });
    // Shortens the wait for the engine to one second. The notice names this bound, so the expected
    // text below changes with it.
    set_engine_open_bound(std::chrono::seconds(1));
    const auto restore = qScopeGuard([] { set_engine_open_bound(kEngineOpenBound); });
    Services s = no_services();
    s.speech_engine = [gate]() -> std::unique_ptr<SpeechEngine> {
        gate->acquire();
        return nullptr;
    };
    ScopedServices services(s);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString line = QStringLiteral(
        "Nessuna voce: il motore di sintesi vocale non si è avviato entro 1 secondo. ");
    // A failed opening also ends in a listing, one without voices. The generous limit leaves room
    // for the one-second bound on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(VoiceCatalog::instance().listing(), 20000);
    QStringList rows;
    QString notice;
    bool disabled = false;
    ModalAnswer answer([&](QWidget *dialog) {
        // The findings are copied out and compared after the dialog has closed. A failed check in
        // here would only leave the lambda, before Cancel is pressed, and the dialog would stay
        // open.
        rows = shown_rows(voice_list(dialog));
        disabled = !voice_list(dialog)->isEnabled();
        notice = notice_shown_whole(dialog);
        press_dialog_button(dialog, QDialogButtonBox::Cancel);
    });
    window.findChild<QPushButton *>(QStringLiteral("tts_manager_button"))->click();
    QVERIFY(answer.ran());
    QCOMPARE(notice, line + no_voice_advice());
    // Empty also means that the loading row is gone, and not merely that no voice was added.
    QVERIFY(rows.isEmpty());
    QVERIFY(disabled);
}

// Voices and failure are set apart, so one row can have five voices installed and still list none
// because the service did not answer.
void TestTtsManagerDialog::no_voice_says_why_and_what_to_do_data()
{
    QTest::addColumn<QList<VoiceInfo>>("voices");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("late"); // listed while the dialog is open
    QTest::addColumn<QString>("notice");
    const QString advice = QStringLiteral(" ") + no_voice_advice();
    const QString none = QStringLiteral("Nessuna voce installata.") + advice;
    QTest::newRow("no voice installed") << QList<VoiceInfo>{} << false << false << none;
    QTest::newRow("no voice installed, listed while open")
        << QList<VoiceInfo>{} << false << true << none;
    // The engine's own reason, not dropped.
    QTest::newRow("the service did not answer")
        << kInstalled << true << false
        << QStringLiteral("Nessuna voce: impossibile collegarsi.") + advice;
    // "(hidden)" is not a text of the dialog but what notice_shown_whole reports for an invisible
    // notice.
    QTest::newRow("voices to choose from")
        << kInstalled << false << false << QStringLiteral("(hidden)");
}

// Whatever the width, the whole notice stands in the dialog, wrapped, also
// when it comes while the dialog is open; the list has nothing to choose and
// says the same to a screen reader.
void TestTtsManagerDialog::no_voice_says_why_and_what_to_do()
{
    QFETCH(QList<VoiceInfo>, voices);
    QFETCH(bool, fails);
    QFETCH(bool, late);
    QFETCH(QString, notice);
    QTRY_COMPARE(VoiceCatalog::listings_running(), 0);
    auto speech = speech_with(voices);
    // Only the late rows hold the answer back, so that the notice has to find room in a dialog
    // already laid out around the loading row.
    speech->listing_gated = late;
    if (fails)
        speech->listing_failure =
            Failure(SpeechFailure::Unreachable, QStringLiteral("impossibile collegarsi"));
    ScopedServices services(fake_speech_services(speech, no_services()));
    TTSManagerDialog dialog(nullptr, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (late) {
        QCOMPARE(shown_rows(voice_list(&dialog)),
                 QStringList{QStringLiteral("Caricamento delle voci…")});
        speech->release_listing();
    }
    // Voices enable the list and their absence shows the notice, so either one means that the
    // listing has ended, whichever row is running.
    QTRY_VERIFY(voice_list(&dialog)->isEnabled() || voice_notice(&dialog)->isVisible());
    QTRY_COMPARE(notice_shown_whole(&dialog), notice);
    const bool none = notice != QStringLiteral("(hidden)");
    QCOMPARE(voice_list(&dialog)->isEnabled(), !none);
    // With voices on offer the description must be empty again, or a screen reader would go on
    // announcing the loading text.
    QCOMPARE(voice_list(&dialog)->accessibleDescription(), none ? notice : QString());
    // At the narrowest the dialog gets, and wider.
    for (const int width : {dialog.minimumWidth(), 900}) {
        // Asks for the least height each time, so that the notice cannot rely on spare room: at
        // 400 pixels it wraps into more lines than at 900 and needs a taller label.
        dialog.resize(width, dialog.minimumHeight());
        // The window system may apply the new size later, so both the width and the notice that
        // wraps to it are polled.
        QTRY_COMPARE(dialog.width(), width);
        QTRY_COMPARE(notice_shown_whole(&dialog), notice);
    }
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTtsManagerDialog)
#include "tst_tts_manager_dialog.moc"
