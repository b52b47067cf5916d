// Tesseract through the engine the program uses, on pictures drawn here: what
// it reads, how it reports and stops, and the languages it can be asked for.
#include "ocr/ocr_factory.h"
#include "ocr/ocr_languages.h"
#include "ocr/picture_text.h"
#include "ocr/recognised_text.h"
#include "ocr/tesseract_engine.h"
#include "support/ocr_pictures.h"
#include "translation/language_catalog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// Debian 12's Tesseract language packages (tesseract-ocr-<name>), the names
// of the data Tesseract knows, as `apt-cache search` lists them.
const char *const kDebianLanguagePackages[] = {
    "afr",          "amh",     "ara",          "asm",      "aze",     "aze-cyrl", "bel", "ben",
    "bod",          "bos",     "bre",          "bul",      "cat",     "ceb",      "ces", "chi-sim",
    "chi-sim-vert", "chi-tra", "chi-tra-vert", "chr",      "cos",     "cym",      "dan", "deu",
    "div",          "dzo",     "ell",          "eng",      "enm",     "epo",      "est", "eus",
    "fao",          "fas",     "fil",          "fin",      "fra",     "frk",      "frm", "fry",
    "gla",          "gle",     "glg",          "grc",      "guj",     "hat",      "heb", "hin",
    "hrv",          "hun",     "hye",          "iku",      "ind",     "isl",      "ita", "ita-old",
    "jav",          "jpn",     "jpn-vert",     "kan",      "kat",     "kat-old",  "kaz", "khm",
    "kir",          "kmr",     "kor",          "kor-vert", "lao",     "lat",      "lav", "lit",
    "ltz",          "mal",     "mar",          "mkd",      "mlt",     "mon",      "mri", "msa",
    "mya",          "nep",     "nld",          "nor",      "oci",     "ori",      "osd", "pan",
    "pol",          "por",     "pus",          "que",      "ron",     "rus",      "san", "sin",
    "slk",          "slv",     "snd",          "spa",      "spa-old", "sqi",      "srp", "srp-latn",
    "sun",          "swa",     "swe",          "syr",      "tam",     "tat",      "tel", "tgk",
    "tha",          "tir",     "ton",          "tur",      "uig",     "ukr",      "urd", "uzb",
    "uzb-cyrl",     "vie",     "yid",          "yor"};

// The catalogue's languages no Tesseract data exists for.
const QSet<QString> kUnreadable = {"ny", "ha", "haw", "hmn", "ig", "mg",
                                   "sm", "st", "sn",  "so",  "xh", "zu"};

// What one run gives back: the text or the failure, and the percentages reported on the way. The
// text starts as an Unexpected failure, so an Outcome that no run has filled cannot pass for a
// picture read as empty.
struct Outcome {
    OcrResult text = Failure(OcrFailure::Unexpected, QString());
    // In the order the engine reported them. Stays empty when prepare() refuses the language, as
    // recognize() is then not called.
    QList<int> progress;
};

// prepare() and recognize() with the real engine over the installed data.
Outcome read(const QImage &picture, const QString &code = QStringLiteral("it"),
             QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
{
    Outcome outcome;
    TesseractEngine engine(tessdata_dir());
    // prepare() takes the language's name as well, which its refusals quote. The code serves as
    // both here, so a message from this helper says "it" rather than "italiano".
    if (const OcrReady ready = engine.prepare(code, code); !ready) {
        outcome.text = ready.failure();
        return outcome;
    }
    // The callback writes into outcome by reference, so outcome must outlive the monitor. The
    // deadline has been running since the caller built it: building the engine and prepare() use
    // up part of it.
    OcrMonitor monitor{[&](int percent) { outcome.progress.append(percent); }, deadline};
    outcome.text = engine.recognize(picture, monitor);
    return outcome;
}

// The words are the same at any size and in any font, so the rows that vary the look can share one
// expected text.
QImage sample(int pixel_size = 20, const QString &family = QStringLiteral("DejaVu Sans"))
{
    TextPicture p;
    p.lines = italian_sample_lines();
    p.pixel_size = pixel_size;
    p.family = family;
    return render_text_picture(p);
}

// A heading in light letters on a dark bar above dark text on white, as a
// window's title bar or a coloured heading shows it.
QImage with_dark_heading(const QString &heading, const QImage &body)
{
    TextPicture bar;
    bar.lines = {heading};
    bar.ink = QColor(240, 240, 240);
    bar.paper = QColor(48, 52, 64);
    bar.margin = 16;
    const QImage top = render_text_picture(bar);
    // As wide as the wider of the two pictures and as tall as both together, so neither is cut.
    QImage page(std::max(top.width(), body.width()), top.height() + body.height(),
                QImage::Format_RGB32);
    // A new QImage holds undefined pixels. Without the fill, a body narrower than the page would
    // leave a strip of garbage to its right.
    page.fill(Qt::white);
    QPainter painter(&page);
    // The bar's colour goes across the whole page first. The heading's picture may be narrower
    // than the body, and the bar would otherwise stop where that picture ends.
    painter.fillRect(0, 0, page.width(), top.height(), bar.paper);
    painter.drawImage(0, 0, top);
    painter.drawImage(0, top.height(), body);
    painter.end();
    return page;
}

} // namespace

// Qt Test runs these slots in the order declared, initTestCase() first. A slot whose name ends in
// _data fills the table for the slot named before the suffix, which then runs once per row. The
// class has no fields: the tests build their own engines and pictures, so none depends on what an
// earlier one left behind.
class TestOcrEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reads_rendered_text_data();
    void reads_rendered_text();
    void progress_rises_to_the_end();
    void blank_picture_has_no_text();
    void language_table_names_tesseract_data();
    void refuses_a_language_without_data_data();
    void refuses_a_language_without_data();
    void language_is_checked_before_the_picture();
    void ends_at_its_deadline();
    void stops_when_interrupted();
    void joins_lines_data();
    void joins_lines();
    void leaves_out_lines_read_twice_data();
    void leaves_out_lines_read_twice();
};

// When a check fails here, Qt Test runs none of the test functions, so missing data shows as one
// failure that prints the folder searched. "osd" is Tesseract's orientation and script data, not a
// language.
void TestOcrEngine::initTestCase()
{
    // The data every installation has; without it nothing here can run.
    for (const char *name : {"ita", "eng", "osd"})
        QVERIFY2(QFile::exists(tessdata_dir() + u'/' + QLatin1StringView(name) +
                               QStringLiteral(".traineddata")),
                 qPrintable(tessdata_dir()));
}

// Clean text reads with at most 2 % of its characters wrong, whatever the
// font, its size, its colours or the page's orientation.
void TestOcrEngine::reads_rendered_text_data()
{
    // reads_rendered_text() fetches these columns by name and type, so the two must change
    // together. Each row streams its values in this order. max_cer is a fraction: 0.02 stands for
    // 2 %.
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("max_cer");

    const QString italian = joined(italian_sample_lines());
    QTest::newRow("DejaVu Sans 20 px") << sample() << "it" << italian << 0.02;
    QTest::newRow("DejaVu Serif 28 px")
        << sample(28, QStringLiteral("DejaVu Serif")) << "it" << italian << 0.02;
    QTest::newRow("DejaVu Sans Mono 16 px")
        << sample(16, QStringLiteral("DejaVu Sans Mono")) << "it" << italian << 0.02;
    // Read from the page scaled up: at this size Tesseract loses letters.
    QTest::newRow("DejaVu Sans 10 px") << sample(10) << "it" << italian << 0.02;
    // With no margin the text runs right up to the picture's edges, as in a hasty screen cutting.
    TextPicture tight;
    tight.lines = italian_sample_lines();
    tight.pixel_size = 16;
    tight.margin = 0;
    QTest::newRow("cropped tight") << render_text_picture(tight) << "it" << italian << 0.02;
    TextPicture bold;
    bold.lines = italian_sample_lines();
    bold.bold = true;
    bold.pixel_size = 24;
    QTest::newRow("bold 24 px") << render_text_picture(bold) << "it" << italian << 0.02;
    // The expected text stays upright in the three turned rows. Nothing tells the engine the
    // angle, so it has to find the orientation by itself.
    QTest::newRow("turned 90 degrees") << turned(sample(24), 90) << "it" << italian << 0.02;
    QTest::newRow("upside down") << turned(sample(24), 180) << "it" << italian << 0.02;
    QTest::newRow("turned 270 degrees") << turned(sample(24), 270) << "it" << italian << 0.02;
    // Noise costs a few characters: bounded more loosely.
    QTest::newRow("1 % noise") << with_noise(sample(24), 0.01) << "it" << italian << 0.05;
    // The whole page is light on dark here. The row after it mixes both kinds on one page, so
    // treating the page as a single kind cannot satisfy the two of them.
    TextPicture dark;
    dark.lines = italian_sample_lines();
    dark.ink = QColor(240, 240, 240);
    dark.paper = QColor(30, 30, 40);
    dark.pixel_size = 22;
    QTest::newRow("light on dark") << render_text_picture(dark) << "it" << italian << 0.02;
    // The heading is expected first, then the body after a single space and no line break.
    const QString heading = QStringLiteral("Posta in arrivo - Messaggio di Niccolò");
    QTest::newRow("light heading on a dark bar")
        << with_dark_heading(heading, sample()) << "it" << heading + u' ' + italian << 0.02;
    // Letters this thick are ink, however much of a tile they fill.
    TextPicture large;
    // Eight characters, so one wrong letter is already 1/8 = 0.125, far above 0.02: this row
    // passes on an exact reading alone.
    large.lines = {QStringLiteral("Già così")};
    large.bold = true;
    large.pixel_size = 160;
    QTest::newRow("bold 160 px") << render_text_picture(large) << "it" << large.lines.first()
                                 << 0.02;
    // A page's wide margins: Tesseract found "già p" of the lines that
    // begin "Perché" as a line of its own.
    TextPicture margins;
    // Four copies of the sample make a full page, and the expected text is joined from the same
    // list, so it repeats four times as well.
    for (int i = 0; i < 4; ++i)
        margins.lines += italian_sample_lines();
    margins.family = QStringLiteral("DejaVu Serif");
    margins.pixel_size = 42;
    margins.margin = 240;
    QTest::newRow("DejaVu Serif 42 px, wide margins")
        << render_text_picture(margins) << "it" << joined(margins.lines) << 0.02;
    TextPicture english;
    // The two sentences have 44 and 40 characters, about 85 once joined. One wrong character gives
    // 0.012 and passes, two give 0.024 and fail.
    english.lines = {QStringLiteral("The quick brown fox jumps over the lazy dog."),
                     QStringLiteral("Pack my box with five dozen liquor jugs.")};
    QTest::newRow("English") << render_text_picture(english) << "en" << joined(english.lines)
                             << 0.02;
}

void TestOcrEngine::reads_rendered_text()
{
    QFETCH(QImage, picture);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(double, max_cer);

    // Runs without a deadline, so a slow machine makes this test longer but does not fail it.
    const Outcome outcome = read(picture, code);
    // Must come before the text is dereferenced below, since a failure holds no text. It also
    // prints the engine's own message.
    QVERIFY2(outcome.text.ok(), qPrintable(outcome.text.message()));
    const double cer = character_error_rate(expected, *outcome.text);
    // The failure shows the rate and the text as read, which tells a few wrong letters from a lost
    // line.
    QVERIFY2(cer <= max_cer,
             qPrintable(QStringLiteral("CER %1: \"%2\"").arg(cer).arg(*outcome.text)));
}

void TestOcrEngine::progress_rises_to_the_end()
{
    const Outcome outcome = read(sample());
    QVERIFY(outcome.text.ok());
    // first() and last() need a list that is not empty, and the loop below would pass on an empty
    // one without checking anything.
    QVERIFY(!outcome.progress.isEmpty());
    // Strictly rising: a percentage reported twice, such as 40 then 40, fails too.
    for (qsizetype i = 1; i < outcome.progress.size(); ++i)
        QVERIFY(outcome.progress[i - 1] < outcome.progress[i]);
    // As the values rise, checking the first against 0 and the last against 100 bounds all those
    // between.
    QVERIFY(outcome.progress.first() >= 0);
    QVERIFY(outcome.progress.last() <= 100);
}

void TestOcrEngine::blank_picture_has_no_text()
{
    QImage white(800, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    // A page without text counts as a success with an empty string, not as a failure, so callers
    // can tell "nothing written here" from "could not read".
    const Outcome outcome = read(white);
    QVERIFY2(outcome.text.ok(), qPrintable(outcome.text.message()));
    QCOMPARE(*outcome.text, QString());
}

// Every catalogue language that Tesseract can read maps to data Debian
// packages; the others are exactly those Tesseract has no data for.
void TestOcrEngine::language_table_names_tesseract_data()
{
    // Holds full package names, the form tesseract_language_package() returns, so the lookup below
    // is a plain contains().
    QSet<QString> packages;
    for (const char *name : kDebianLanguagePackages)
        packages.insert(QStringLiteral("tesseract-ocr-") + QLatin1StringView(name));
    const LanguageCodes catalogue = make_language_codes();
    const QStringList catalogue_codes = catalogue.values();
    // A fixed count, so adding or removing a catalogue language fails here until someone updates
    // it, and kUnreadable too if Tesseract has no data for the language.
    QCOMPARE(catalogue_codes.size(), 103);
    for (const QString &code : catalogue_codes) {
        const std::optional<QString> tesseract = tesseract_language(code);
        // Compares two truths, which catches mistakes both ways. "haw" has no data and is in the
        // set, so both sides are true; a readable language left without a mapping, or an
        // unreadable one given one, makes them differ.
        QCOMPARE(!tesseract.has_value(), kUnreadable.contains(code));
        if (tesseract)
            QVERIFY2(packages.contains(tesseract_language_package(*tesseract)), qPrintable(code));
    }
    // The other direction: a language offered for reading must also be one the catalogue knows.
    for (const QString &code : ocr_language_codes())
        QVERIFY2(catalogue_codes.contains(code), qPrintable(code));
    // The data's name has an underscore, the package's a hyphen, because Debian package names
    // cannot contain underscores. This pair pins both the mapping and the change of sign.
    QCOMPARE(*tesseract_language(QStringLiteral("zh-cn")), QStringLiteral("chi_sim"));
    QCOMPARE(tesseract_language_package(QStringLiteral("chi_sim")),
             QStringLiteral("tesseract-ocr-chi-sim"));
}

void TestOcrEngine::refuses_a_language_without_data_data()
{
    // The test passes name to prepare() and compares message with the whole refusal, so a change
    // of wording in the program has to be repeated here.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
#ifdef Q_OS_WIN
    // This advice is taken from the program itself, so comparing messages alone would not notice
    // it going wrong. The check that follows pins the part that matters to the user, the file's
    // name and folder.
    const QString advice = missing_language_advice(QStringLiteral("deu"));
    QVERIFY(advice.contains(QStringLiteral("deu.traineddata nella cartella tessdata")));
#else
    const QString advice = QStringLiteral("installa il pacchetto tesseract-ocr-deu.");
#endif
    // German has data that could be installed, so the refusal ends with how to get it.
    QTest::newRow("data not installed")
        << "de"
        << "tedesco"
        << QStringLiteral("i dati per riconoscere il testo in tedesco non sono installati: ") +
               advice;
    // Hawaiian is in kUnreadable: there is nothing to install, so the message gives no advice.
    QTest::newRow("no data exists")
        << "haw"
        << "hawaiiano"
        << "il riconoscimento del testo non è disponibile per la lingua hawaiiano.";
}

void TestOcrEngine::refuses_a_language_without_data()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    // A data folder with Italian only.
    QTemporaryDir dir;
    // Copied under its own name, as the engine looks languages up by file name. The folder is new,
    // which matters because QFile::copy() fails when the target exists.
    QVERIFY(QFile::copy(tessdata_dir() + QStringLiteral("/ita.traineddata"),
                        dir.filePath(QStringLiteral("ita.traineddata"))));
    TesseractEngine engine(dir.path());
    const OcrReady ready = engine.prepare(code, name);
    QVERIFY(!ready);
    QCOMPARE(ready.kind(), OcrFailure::Language);
    QCOMPARE(ready.message(), message);
    // The same engine must still accept Italian after a refusal. This also shows that the folder
    // was usable and that the language alone was the reason.
    QVERIFY(engine.prepare(QStringLiteral("it"), QStringLiteral("italiano")));
}

void TestOcrEngine::language_is_checked_before_the_picture()
{
    // Gives read_picture_text() an engine whose data folder does not exist, so German is refused
    // even on a machine that has it installed. The seam has to stay in scope during the call.
    ScopedSeam<OcrEngine> engines([] {
        return std::make_unique<TesseractEngine>(QDir::tempPath() +
                                                 QStringLiteral("/no-tessdata-here"));
    });
    // Both the language and the picture are bad, so the kind of failure tells which was checked
    // first: NotFound here would mean the picture was opened before the language was settled.
    const OcrResult read = read_picture_text(QStringLiteral("/no/such/picture.png"),
                                             QStringLiteral("de"), QStringLiteral("tedesco"));
    QVERIFY(!read);
    QCOMPARE(read.kind(), OcrFailure::Language);
}

void TestOcrEngine::ends_at_its_deadline()
{
    // A page long enough that reading it takes far longer than the bound.
    TextPicture page;
    for (int i = 0; i < 8; ++i)
        page.lines += italian_sample_lines();
    // Drawn before the stopwatch and the deadline start, so the time spent drawing counts towards
    // neither.
    const QImage picture = render_text_picture(page);
    QElapsedTimer timer;
    timer.start();
    // The 150 ms begin when this argument is built, before the engine exists.
    const Outcome outcome = read(picture, QStringLiteral("it"), QDeadlineTimer(150));
    QVERIFY(!outcome.text);
    // TimedOut is kept apart from Interrupted, which stops_when_interrupted() expects, so a caller
    // can tell a slow page from a cancelled job.
    QCOMPARE(outcome.text.kind(), OcrFailure::TimedOut);
    // The page takes several times the bound to read; the layout analysis
    // before the first word is not cut short (seconds under the sanitizers).
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

void TestOcrEngine::stops_when_interrupted()
{
    TextPicture page;
    for (int i = 0; i < 8; ++i)
        page.lines += italian_sample_lines();
    const QImage picture = render_text_picture(page);
    // Set by the job's thread while this one polls it, hence atomic.
    std::atomic<bool> started{false};
    // Not atomic: the job writes it, and this thread reads it only after wait() has returned true.
    // It starts as Unexpected, so a job that never reached recognize() cannot look like an
    // interrupted one.
    OcrResult result = Failure(OcrFailure::Unexpected, QString());
    // The lambda captures by reference, so picture, started and result must outlive the thread.
    // They are declared before job and so are destroyed after it.
    QScopedPointer<QThread> job(QThread::create([&] {
        TesseractEngine engine(tessdata_dir());
        if (!engine.prepare(QStringLiteral("it"), QStringLiteral("italiano")))
            return;
        // Any progress report, whatever its percentage, shows that recognition is under way. With
        // a deadline that never expires, TimedOut cannot be what ends the job.
        OcrMonitor monitor{[&](int) { started = true; }, QDeadlineTimer(QDeadlineTimer::Forever)};
        result = engine.recognize(picture, monitor);
    }));
    job->start();
    // Without this wait the request could arrive while the engine is still preparing, and the test
    // would not show that recognition itself can be stopped. If prepare() fails, started stays
    // false and the wait runs out.
    QTRY_VERIFY_WITH_TIMEOUT(started, 20000);
    QElapsedTimer timer;
    timer.start();
    // Only sets a flag on the job's thread and stops nothing by force: the code running there has
    // to look at it. The stopwatch starts just before, so it measures how long that takes.
    job->requestInterruption();
    // Longer than the 3 s allowed below, so a stop that takes 5 s is reported with its time
    // instead of failing here without one.
    QVERIFY(job->wait(QDeadlineTimer(10000)));
    QVERIFY(!result);
    QCOMPARE(result.kind(), OcrFailure::Interrupted);
    // Well within the shutdown's deadline of 3 s.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void TestOcrEngine::joins_lines_data()
{
    QTest::addColumn<QString>("tesseract");
    QTest::addColumn<QString>("joined");
    QTest::newRow("nothing") << ""
                             << "";
    // A line holding just a space counts as empty, and empty lines with no text around them leave
    // no line break behind.
    QTest::newRow("blank lines only") << "\n \n\n"
                                      << "";
    QTest::newRow("one paragraph") << "Prima riga\nseconda riga\n"
                                   << "Prima riga seconda riga";
    // Breaks inside a paragraph become spaces, and the empty line between two paragraphs becomes
    // one line break.
    QTest::newRow("two paragraphs") << "Uno\ndue\n\nTre\n"
                                    << "Uno due\nTre";
    // The hyphen goes together with the break when a letter stands before it and a small letter
    // follows: "pa-" and "rola" give "parola".
    QTest::newRow("word broken at the line's end") << "una pa-\nrola\n"
                                                   << "una parola";
    // The space before the hyphen marks it as a dash, so it is kept and the break becomes a space.
    QTest::newRow("a dash stays") << "Roma -\nMilano\n"
                                  << "Roma - Milano";
    // A capital may begin a name that really has a hyphen, so the sign is kept, though the break
    // still turns into a space.
    QTest::newRow("hyphen before a capital stays") << "Emilia-\nRomagna\n"
                                                   << "Emilia- Romagna";
    QTest::newRow("runs of blanks") << "  molti   spazi \t qui  \n"
                                    << "molti spazi qui";
}

void TestOcrEngine::joins_lines()
{
    QFETCH(QString, tesseract);
    QFETCH(QString, joined);
    QCOMPARE(join_recognised_lines(tesseract), joined);
}

// A line lying over a longer one is a few of its letters read again; lines
// beside or below each other are all text.
void TestOcrEngine::leaves_out_lines_read_twice_data()
{
    QTest::addColumn<QList<RecognisedLine>>("lines");
    QTest::addColumn<QString>("joined");
    // The texts end in "\n", as the engine's lines do, and are decoded as UTF-8 because of their
    // accents. starts_paragraph decides whether a line break or a space comes before the line.
    const auto line = [](int left, int top, int width, int height, const char *text,
                         bool starts_paragraph = false) {
        return RecognisedLine{QRect(left, top, width, height), QString::fromUtf8(text),
                              starts_paragraph};
    };
    // Covers x 242 to 1499 and y 397 to 436; the rows below are placed against these bounds.
    const RecognisedLine long_line = line(242, 397, 1258, 40, "Perché il caffè è già pronto,\n");
    // The short line covers x 597 to 697 and y 410 to 441: it lies within the long one's width and
    // shares 27 of its own 32 pixel rows with it, so it is left out. The third starts at y 463,
    // clear of both.
    QTest::newRow("a few letters over their line")
        << QList{long_line, line(597, 410, 101, 32, "gia p\n"), line(242, 463, 1234, 44, "dopo\n")}
        << "Perché il caffè è già pronto, dopo";
    QTest::newRow("the next line, shorter") << QList{long_line, line(242, 445, 300, 40, "fine.\n")}
                                            << "Perché il caffè è già pronto, fine.";
    // Starts at y 430, so it shares 7 of its 40 pixel rows with the long line and is kept. Some
    // overlap is normal between close lines; dropping a line at the first shared pixel would lose
    // real text.
    QTest::newRow("lines touching") << QList{long_line, line(242, 430, 300, 40, "fine.\n")}
                                    << "Perché il caffè è già pronto, fine.";
    // The two share 25 pixel rows but no column, as x 0 to 399 ends before 500. Comparing heights
    // alone would drop the right column.
    QTest::newRow("two columns") << QList{line(0, 0, 400, 30, "sinistra\n"),
                                          line(500, 5, 300, 30, "destra\n")}
                                 << "sinistra destra";
    // The reverse case: the heading spans the text's whole width but ends at y 39, above the
    // text's 60. Both start a paragraph, yet the first puts no line break at the front.
    QTest::newRow("a heading wider than its text, apart")
        << QList{line(0, 0, 1900, 40, "Titolo\n", true), line(80, 60, 1000, 30, "Testo\n", true)}
        << "Titolo\nTesto";
    QTest::newRow("nothing") << QList<RecognisedLine>{} << "";
}

// Calls the overload that takes lines with their positions, where joins_lines() calls the one for
// plain text.
void TestOcrEngine::leaves_out_lines_read_twice()
{
    QFETCH(QList<RecognisedLine>, lines);
    QFETCH(QString, joined);
    QCOMPARE(join_recognised_lines(lines), joined);
}

// QTEST_MAIN also sets up the GUI application that drawing text needs, which QTEST_GUILESS_MAIN
// would not. The .moc include below is required because a class with Q_OBJECT is defined in this
// .cpp.
QTEST_MAIN(TestOcrEngine)
#include "tst_ocr_engine.moc"
