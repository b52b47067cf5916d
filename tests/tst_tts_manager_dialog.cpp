#include "speech/tts_manager_dialog.h"
#include "support/fake_services.h"
#include "support/fake_speech_engine.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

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

QStringList ids(const QList<VoiceInfo> &voices)
{
    QStringList list;
    for (const VoiceInfo &v : voices)
        list.append(v.id);
    return list;
}

QList<VoiceInfo> by_ids(const QStringList &wanted)
{
    QList<VoiceInfo> voices;
    for (const QString &id : wanted) {
        const auto it = std::find_if(kInstalled.cbegin(), kInstalled.cend(),
                                     [&](const VoiceInfo &v) { return v.id == id; });
        // A voice the engine no longer reports keeps its own name.
        voices.append(it != kInstalled.cend() ? *it : VoiceInfo{id, id, {}});
    }
    return voices;
}

void click_row(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

} // namespace

class TestTtsManagerDialog : public QObject {
    Q_OBJECT

private slots:
    void lists_voices_in_engine_order_under_their_labels();
    void selection_data();
    void selection();
    void without_engine_lists_nothing();
};

void TestTtsManagerDialog::lists_voices_in_engine_order_under_their_labels()
{
    auto speech = std::make_shared<FakeSpeechState>();
    speech->voices = kInstalled;
    ScopedServices services(fake_speech_services(speech, no_services()));

    TTSManagerDialog dialog(nullptr, {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestione Voci TTS"));
    QCOMPARE(dialog.minimumWidth(), 400);
    auto *list = dialog.findChild<QListWidget *>();
    QVERIFY(list);
    QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);

    QStringList labels;
    for (int row = 0; row < list->count(); ++row) {
        labels.append(list->item(row)->text());
        QCOMPARE(list->item(row)->data(Qt::UserRole).value<VoiceInfo>().id, kInstalled[row].id);
    }
    const QStringList expected = {"Zeta (it)", "Alfa (en, en-gb)", "Muta ()", "Gemella (it)",
                                  "Gemella (it)"};
    QCOMPARE(labels, expected);

    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

void TestTtsManagerDialog::selection_data()
{
    QTest::addColumn<QStringList>("opened_with");
    QTest::addColumn<QList<int>>("clicked_rows");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing chosen, nothing clicked")
        << QStringList{} << QList<int>{} << QStringList{};
    QTest::newRow("two chosen reopen selected, in list order")
        << QStringList{"v-muta", "v-zeta"} << QList<int>{} << QStringList{"v-zeta", "v-muta"};
    QTest::newRow("a click deselects a chosen voice")
        << QStringList{"v-zeta", "v-alfa"} << QList<int>{0} << QStringList{"v-alfa"};
    QTest::newRow("clicks add to the chosen voices")
        << QStringList{"v-zeta"} << QList<int>{2} << QStringList{"v-zeta", "v-muta"};
    QTest::newRow("a vanished voice is dropped")
        << QStringList{"v-gone", "v-alfa"} << QList<int>{} << QStringList{"v-alfa"};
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

    auto speech = std::make_shared<FakeSpeechState>();
    speech->voices = kInstalled;
    ScopedServices services(fake_speech_services(speech, no_services()));

    TTSManagerDialog dialog(nullptr, by_ids(opened_with));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QListWidget *>();
    for (int row : clicked_rows)
        click_row(list, row);

    const QList<VoiceInfo> chosen = dialog.get_selected_voices();
    QCOMPARE(ids(chosen), expected);
    // The whole record comes back, not only the id.
    for (const VoiceInfo &v : chosen)
        QCOMPARE(voice_label(v), voice_label(by_ids({v.id}).first()));
}

void TestTtsManagerDialog::without_engine_lists_nothing()
{
    ScopedServices services(no_services());
    TTSManagerDialog dialog(nullptr, by_ids({"v-zeta"}));
    QCOMPARE(dialog.findChild<QListWidget *>()->count(), 0);
    QVERIFY(dialog.get_selected_voices().isEmpty());
}

QTEST_MAIN(TestTtsManagerDialog)
#include "tst_tts_manager_dialog.moc"
