// Text from pictures in the window: every way a picture comes in, what the
// window shows for each outcome, the busy rule and closing mid-recognition.
#include "app/input_intake.h"
#include "app/main_window.h"
#include "ocr/ocr_factory.h"
#include "ocr/tesseract_engine.h"
#include "platform/process_exit.h"
#include "support/fake_ocr_engine.h"
#include "support/fake_services.h"
#include "support/modal.h"
#include "support/ocr_pictures.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <new>

namespace {

enum class Way { Chooser, PasteKey, PasteMenu, CommandLine, DropOnField, DropOnWindow };

Services with_ocr(std::shared_ptr<FakeOcrState> ocr, Services base = no_services())
{
    base.ocr_engine = [ocr] { return std::make_unique<FakeOcrEngine>(ocr); };
    return base;
}

Services with_real_ocr(const QString &data_dir = tessdata_dir())
{
    Services s = no_services();
    s.ocr_engine = [data_dir] { return std::make_unique<TesseractEngine>(data_dir); };
    return s;
}

QImage sample_picture()
{
    TextPicture p;
    p.lines = italian_sample_lines();
    return render_text_picture(p);
}

void enter_in_file_dialog(QWidget *dialog, const QString &path)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(path);
    QTest::keyClick(edit, Qt::Key_Return);
}

void put_picture_on_clipboard(const QImage &picture, const QString &text = QString())
{
    auto *mime = new QMimeData;
    mime->setImageData(picture);
    if (!text.isEmpty())
        mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// A drag of path entering target and dropped there; whether the drop was taken.
bool drop_file(QWidget *target, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // What a file manager adds: the address as text.
    mime.setText(QUrl::fromLocalFile(path).toString());
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestOcrWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chooser_keeps_text_files_first_and_reads_a_picture();
    void every_way_in_data();
    void every_way_in();
    void text_on_the_clipboard_is_pasted_as_text();
    void text_file_dropped_loads_as_chosen();
    void other_drops_are_not_taken();
    void bad_pictures_leave_the_field_data();
    void bad_pictures_leave_the_field();
    void no_text_in_the_picture();
    void language_without_data_is_refused();
    void text_longer_than_the_field_is_refused();
    void nothing_thrown_leaves_the_job();
    void recognition_past_its_bound_is_told();
    void busy_rule_while_reading();
    void closing_mid_recognition();

private:
    bool start(Services services);
    QString write(const QString &name, const QByteArray &bytes);
    QString write_png(const QString &name, const QImage &picture);
    void bring_in(Way way, const QString &path, const QImage &picture);
    QPushButton *load_button() { return m_fixture.find<QPushButton>("load_file_button"); }
    QLineEdit *field() { return m_fixture.find<QLineEdit>("input_text"); }
    QProgressBar *bar() { return m_fixture.find<QProgressBar>("progress_bar"); }
    bool idle() { return load_button()->isEnabled(); }

    WindowFixture m_fixture;
    std::shared_ptr<FakeOcrState> m_ocr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOcrWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ocr = std::make_shared<FakeOcrState>();
    QGuiApplication::clipboard()->clear();
}

void TestOcrWindow::cleanup()
{
    m_ocr->release(1000);
    m_fixture.stop();
}

bool TestOcrWindow::start(Services services)
{
    return m_fixture.start(std::move(services));
}

QString TestOcrWindow::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString TestOcrWindow::write_png(const QString &name, const QImage &picture)
{
    const QString path = m_dir->filePath(name);
    return picture.save(path, "PNG") ? path : QString();
}

void TestOcrWindow::bring_in(Way way, const QString &path, const QImage &picture)
{
    switch (way) {
    case Way::Chooser: {
        ModalAnswer chooser([&](QWidget *dialog) { enter_in_file_dialog(dialog, path); });
        load_button()->click();
        QVERIFY(chooser.ran());
        break;
    }
    case Way::PasteKey:
        put_picture_on_clipboard(picture);
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::PasteMenu: {
        put_picture_on_clipboard(picture);
        QContextMenuEvent menu_event(QContextMenuEvent::Keyboard, field()->rect().center(),
                                     field()->mapToGlobal(field()->rect().center()));
        QApplication::sendEvent(field(), &menu_event);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QAction *paste = field_paste_action(menu);
        QVERIFY(paste);
        QVERIFY(paste->isEnabled());
        paste->trigger();
        menu->close();
        break;
    }
    case Way::CommandLine:
        m_fixture.window()->load_files_when_shown({path});
        break;
    case Way::DropOnField:
        QVERIFY(drop_file(field(), path));
        break;
    case Way::DropOnWindow:
        // On a button: the drop reaches the window through it.
        QVERIFY(drop_file(m_fixture.find<QPushButton>("translate_button"), path));
        break;
    }
}

// The chooser still offers text files first, and shows them first; a
// picture chosen there is read for real.
void TestOcrWindow::chooser_keeps_text_files_first_and_reads_a_picture()
{
    QVERIFY(start(with_real_ocr()));
    const QString path = write_png(QStringLiteral("lettera.png"), sample_picture());
    QStringList filters;
    QString shown;
    QString caption;
    ModalAnswer chooser([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        filters = files->nameFilters();
        shown = files->selectedNameFilter();
        caption = files->windowTitle();
        enter_in_file_dialog(dialog, path);
    });
    load_button()->click();
    QVERIFY(chooser.ran());
    QCOMPARE(caption, QStringLiteral("Seleziona file di testo"));
    QCOMPARE(filters, (QStringList{QStringLiteral("File di testo (*.txt)"),
                                   QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif "
                                                  "*.tif *.tiff *.webp)")}));
    QCOMPARE(shown, QStringLiteral("File di testo (*.txt)"));
    QVERIFY(!idle());
    QCOMPARE(load_button()->text(), QStringLiteral("Lettura dell'immagine..."));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    QCOMPARE(load_button()->text(), QStringLiteral("Carica file"));
    const double cer = character_error_rate(joined(italian_sample_lines()), field()->text());
    QVERIFY2(cer <= 0.02, qPrintable(field()->text()));
    QCOMPARE(bar()->value(), 100);
}

void TestOcrWindow::every_way_in_data()
{
    QTest::addColumn<Way>("way");
    QTest::newRow("Carica file") << Way::Chooser;
    QTest::newRow("Ctrl+V in the field") << Way::PasteKey;
    QTest::newRow("the field's Incolla") << Way::PasteMenu;
    QTest::newRow("command line") << Way::CommandLine;
    QTest::newRow("dropped on the field") << Way::DropOnField;
    QTest::newRow("dropped on the window") << Way::DropOnWindow;
}

// Each way replaces the field's text with the picture's, in the source
// language, with the bar going from 0 through the job's progress to 100.
void TestOcrWindow::every_way_in()
{
    QFETCH(Way, way);
    m_ocr->gated = true;
    QVERIFY(start(with_ocr(m_ocr)));
    field()->setText(QStringLiteral("testo di prima"));
    const QImage picture = sample_picture();
    const QString path = write_png(QStringLiteral("foto.png"), picture);

    bring_in(way, path, picture);
    QTRY_VERIFY(!idle());
    QTRY_VERIFY(bar() && bar()->value() == 40);
    QCOMPARE(field()->text(), QStringLiteral("testo di prima"));
    m_ocr->release();
    QTRY_VERIFY(idle());
    QCOMPARE(field()->text(), QStringLiteral("testo dell'immagine"));
    QCOMPARE(bar()->value(), 100);
    QCOMPARE(m_ocr->codes(), QStringList{QStringLiteral("it")});
    QCOMPARE(m_ocr->sizes(), QList<QSize>{picture.size()});
}

void TestOcrWindow::text_on_the_clipboard_is_pasted_as_text()
{
    QVERIFY(start(with_ocr(m_ocr)));
    put_picture_on_clipboard(sample_picture(), QStringLiteral("incollato"));
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field()->text(), QStringLiteral("incollato"));
    QVERIFY(idle());
    QVERIFY(m_ocr->codes().isEmpty());
}

void TestOcrWindow::text_file_dropped_loads_as_chosen()
{
    QVERIFY(start(with_ocr(m_ocr)));
    const QString path = write(QStringLiteral("nota.txt"), "una nota\n");
    QVERIFY(drop_file(m_fixture.find<QPushButton>("save_button"), path));
    QTRY_COMPARE(field()->text(), QStringLiteral("una nota\n"));
    QVERIFY(m_ocr->codes().isEmpty());
}

void TestOcrWindow::other_drops_are_not_taken()
{
    QVERIFY(start(with_ocr(m_ocr)));
    const QString pdf = write(QStringLiteral("documento.pdf"), "%PDF-1.4\n");
    QVERIFY(!drop_file(m_fixture.find<QPushButton>("save_button"), pdf));
    QTest::qWait(50); // a queued load would run now
    QCOMPARE(field()->text(), QString());
    QVERIFY(m_ocr->codes().isEmpty());
}

void TestOcrWindow::bad_pictures_leave_the_field_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("30000 x 30000 PNG of a few kilobytes")
        << "enorme.png" << png_claiming_size(30000, 30000)
        << QStringLiteral("Errore nel riconoscimento del testo: l'immagine misura 30.000 × "
                          "30.000 punti, troppo grande per essere letta (al massimo 32 milioni "
                          "di punti).");
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        sample_picture().save(&buffer, "JPEG");
    }
    QTest::newRow("truncated JPEG")
        << "tagliata.jpg" << jpeg.left(jpeg.size() / 2)
        << QStringLiteral("Errore nel riconoscimento del testo: l'immagine è incompleta: il file "
                          "è stato troncato.");
    QTest::newRow("a .png that is no picture")
        << "finta.png" << QByteArray("solo testo\n")
        << QStringLiteral("Errore nel riconoscimento del testo: il file non contiene "
                          "un'immagine in un formato conosciuto (PNG, JPEG, BMP, GIF, TIFF o "
                          "WebP).");
    QTest::newRow("missing file") << "" << QByteArray() << QStringLiteral("File non trovato.");
}

void TestOcrWindow::bad_pictures_leave_the_field()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QVERIFY(start(with_real_ocr()));
    field()->setText(QStringLiteral("testo di prima"));
    const QString path =
        name.isEmpty() ? m_dir->filePath(QStringLiteral("manca.png")) : write(name, bytes);
    BoxAnswer box;
    m_fixture.window()->load_files_when_shown({path});
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 20000);
    QCOMPARE(box.title, QStringLiteral("Errore"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, message);
    QCOMPARE(box.count, 1);
    QTRY_VERIFY(idle());
    QCOMPARE(field()->text(), QStringLiteral("testo di prima"));
}

void TestOcrWindow::no_text_in_the_picture()
{
    QVERIFY(start(with_real_ocr()));
    field()->setText(QStringLiteral("testo di prima"));
    QImage white(640, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    BoxAnswer box;
    m_fixture.window()->load_files_when_shown({write_png(QStringLiteral("bianca.png"), white)});
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 20000);
    QCOMPARE(box.text, QStringLiteral("Nessun testo riconosciuto nell'immagine."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QTRY_VERIFY(idle());
    QCOMPARE(field()->text(), QStringLiteral("testo di prima"));
}

// The source language's data is missing: refused before the picture is read.
void TestOcrWindow::language_without_data_is_refused()
{
    QTemporaryDir data;
    QVERIFY(QFile::copy(tessdata_dir() + QStringLiteral("/ita.traineddata"),
                        data.filePath(QStringLiteral("ita.traineddata"))));
    QVERIFY(start(with_real_ocr(data.path())));
    m_fixture.find<QPushButton>("swap_lang_button")->click(); // from inglese now
    BoxAnswer box;
    m_fixture.window()->load_files_when_shown({m_dir->filePath(QStringLiteral("manca.png"))});
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 20000);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(QStringLiteral("Errore nel riconoscimento del testo: i dati per "
                                                "riconoscere il testo in inglese non sono "
                                                "installati: ")),
             qPrintable(box.text));
#ifndef Q_OS_WIN
    QVERIFY(box.text.endsWith(QStringLiteral("installa il pacchetto tesseract-ocr-eng.")));
#endif
}

void TestOcrWindow::text_longer_than_the_field_is_refused()
{
    m_ocr->answer = [](const QImage &) { return OcrResult(QString(100001, u'a')); };
    QVERIFY(start(with_ocr(m_ocr)));
    field()->setText(QStringLiteral("testo di prima"));
    BoxAnswer box;
    put_picture_on_clipboard(sample_picture());
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("Il testo riconosciuto nell'immagine contiene 100.001 "
                                      "caratteri, ma il campo di testo ne accetta al massimo "
                                      "100.000: il testo non è stato caricato."));
    QTRY_VERIFY(idle());
    QCOMPARE(field()->text(), QStringLiteral("testo di prima"));
}

void TestOcrWindow::nothing_thrown_leaves_the_job()
{
    m_ocr->answer = [](const QImage &) -> OcrResult { throw std::bad_alloc(); };
    QVERIFY(start(with_ocr(m_ocr)));
    BoxAnswer box;
    put_picture_on_clipboard(sample_picture());
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Errore nel riconoscimento del testo: memoria insufficiente "
                                      "per completare l'operazione."));
    QTRY_VERIFY(idle());
}

void TestOcrWindow::recognition_past_its_bound_is_told()
{
    m_ocr->answer = [](const QImage &) -> OcrResult {
        return Failure(OcrFailure::TimedOut, QStringLiteral("scaduto"));
    };
    QVERIFY(start(with_ocr(m_ocr)));
    BoxAnswer box;
    m_fixture.window()->load_files_when_shown(
        {write_png(QStringLiteral("lenta.png"), sample_picture())});
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Errore nel riconoscimento del testo: la lettura "
                                      "dell'immagine è durata più di 60 secondi ed è stata "
                                      "interrotta: prova con un'immagine ritagliata sul testo."));
    QTRY_VERIFY(idle());
}

// While a picture is read, every other request to fill the field from a
// file or picture is ignored whole: no chooser, no second job.
void TestOcrWindow::busy_rule_while_reading()
{
    m_ocr->gated = true;
    QVERIFY(start(with_ocr(m_ocr)));
    const QImage picture = sample_picture();
    const QString path = write_png(QStringLiteral("foto.png"), picture);
    m_fixture.window()->load_files_when_shown({path});
    QTRY_VERIFY(!idle());
    QTRY_COMPARE(m_ocr->sizes().size(), 1);

    ModalAnswer chooser([](QWidget *dialog) { dialog->close(); });
    QVERIFY(m_fixture.activate());
    QTest::keyClick(m_fixture.window(), Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(m_fixture.window(), Qt::Key_O, Qt::ControlModifier);
    put_picture_on_clipboard(picture);
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    const QString text_file = write(QStringLiteral("nota.txt"), "una nota");
    drop_file(field(), text_file);
    QTest::qWait(100); // what a queued request would need to run
    QVERIFY(!chooser.ran());
    QCOMPARE(field()->text(), QString());

    m_ocr->release();
    QTRY_VERIFY(idle());
    QCOMPARE(m_ocr->codes().size(), 1);
    QCOMPARE(field()->text(), QStringLiteral("testo dell'immagine"));
}

// Closing while Tesseract reads a long page: the job stops within the
// shared deadline, not abandoned, and nothing is shown.
void TestOcrWindow::closing_mid_recognition()
{
    QVERIFY(start(with_real_ocr()));
    TextPicture page;
    for (int i = 0; i < 12; ++i)
        page.lines += italian_sample_lines();
    m_fixture.window()->load_files_when_shown(
        {write_png(QStringLiteral("pagina.png"), render_text_picture(page))});
    QTRY_VERIFY_WITH_TIMEOUT(bar() && bar()->value() > 0, 20000);

    const int abandoned = process_exit::abandoned_count();
    QElapsedTimer timer;
    timer.start();
    m_fixture.stop();
    QVERIFY2(timer.elapsed() < process_exit::kShutdownBudgetMs,
             qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(process_exit::abandoned_count(), abandoned);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestOcrWindow)
#include "tst_ocr_window.moc"
