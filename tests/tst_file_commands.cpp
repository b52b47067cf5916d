/*
 * Drives the main window's file loading and saving through its own buttons and dialogs, with a
 * fake translation service behind it, and checks the input field, the message boxes and the files
 * on disk. The dialogs are modal, so a click on a button returns only after they have closed; a
 * ModalScript therefore has to exist before the click, and its handler runs inside it. Each test
 * works in a fresh temporary folder that is also the current directory, so a relative name typed
 * into a prompt lands there. Data rows name a disturbance or a destination, which the test sets up
 * before or during the dialog.
 */
#include "app/main_window.h"
#include "app/toolkit_translation.h"
#include "support/fake_services.h"
#include "support/modal.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The fake service answers with the input between angle brackets, so this is the translation of
// "perché\nsì". Its line break and accents show whether a save keeps both.
const QString kSaved = QStringLiteral("<perché\nsì>");

// While it lives, answers each modal dialog once: message boxes are recorded
// and closed with OK, any other dialog goes to the handler.
class ModalScript {
public:
    using Handler = std::function<void(QDialog *)>;

    // Without a handler, dialogs other than message boxes are only recorded by title. The lambda
    // captures this, so the script has to stay where it was built.
    explicit ModalScript(Handler handler = {})
        : m_handler(std::move(handler))
        , m_answer([this](QWidget *modal) { answer(modal); })
    {
    }

    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // In order of appearance; tests read both lists once the click has returned.
    QList<Box> boxes;
    QStringList dialogs; // titles of the other dialogs

private:
    // A message box is itself a QDialog, so it is tested for first; otherwise it would reach the
    // handler meant for choosers and prompts.
    void answer(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // Recorded before the click on OK, which closes the box.
            boxes.append({box->windowTitle(), box->text(), box->icon()});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            return;
        }
        // The title is taken before the handler runs, since the handler usually closes the dialog.
        dialogs.append(modal->windowTitle());
        if (m_handler)
            m_handler(qobject_cast<QDialog *>(modal));
    }

    Handler m_handler;
    ModalAnswer m_answer; // last: it calls back into the members above
};

// Root passes every permission check; this thread gives that up for a scope
// so that mode bits are enforced on it.
class PermissionsEnforced {
public:
    // Ends in one of three states. A user other than root is active with nothing changed; root
    // that gave up the capabilities is active and has them to restore; root that could not is
    // inactive, and the caller should skip, because mode bits would not be enforced.
    PermissionsEnforced()
    {
        if (geteuid() != 0) {
            m_active = true;
            return;
        }
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the capability interface spreads the sets over two 32-bit words. Both bits
        // cleared here are below 32, so only the first word changes.
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Only the effective set is reduced. The permitted set keeps both capabilities, which is
        // what lets the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
        m_active = m_dropped;
    }
    // Tests m_dropped and not m_active: for an ordinary user the scope is active, yet there is
    // nothing to restore.
    ~PermissionsEnforced()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    bool active() const { return m_active; }

private:
    // The 0 is the process id field and stands for the calling thread, so other threads keep their
    // capabilities.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
    bool m_active = false;
};

// Limits the size of any file this process writes, for a scope.
class FileSizeLimit {
public:
    // Lowers the soft limit only. The hard limit stays, so the destructor may raise the soft one
    // again without privilege. The limit holds for the whole process, so the scope should cover
    // little more than the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

// Replaces whatever the file held. The file is closed, and so flushed, when the function returns.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a caller that
// must tell them apart checks for existence first.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and special files are listed too, so a temporary file left behind by a save would show
// up. Folders are left out, and sorting by name makes the list comparable with a fixed one.
QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Enters the path in the chooser's name field at once, as a paste would, and
// confirms with Return. Typed key by key, each folder on the way would be
// selected too and the chooser would open the first of them.
void enter_in_file_dialog(QDialog *dialog, const QString &path)
{
    // The object name belongs to Qt's own chooser widget. If there is no such field, the dialog is
    // left unanswered.
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return;
    edit->setText(path);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Keys are typed one by one, so the name is added to whatever the field already holds.
void type_into_name_prompt(QDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>();
    if (!edit)
        return;
    QTest::keyClicks(edit, name);
    press_dialog_button(dialog, QDialogButtonBox::Ok);
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

public:
    // What happens to the file to load. Remove and Folder strike after the choice, Cancel leaves
    // the chooser unanswered, and the others shape the file before the window opens. Both enums
    // are public because the metatype declarations below the class name them.
    enum class Change { None, Cancel, Remove, Folder, Pipe, Unreadable, Sparse1GiB, Sparse64GiB };
    // Where a save goes, and what stands in its way there.
    enum class Place { Plain, Existing, Folder, FullDisk, SizeLimit, ReadOnlyFolder };

private slots:
    void initTestCase();
    // QtTest runs init and cleanup around every data row, not just around every function, so no
    // row sees the files of another.
    void init();
    void cleanup();
    void load_data();
    void load();
    void load_from_command_line_data();
    void load_from_command_line();
    void save_refused_data();
    void save_refused();
    void save_data();
    void save();
    void save_abandoned_data();
    void save_abandoned();
    void save_keeps_text_taken_before_prompt();

private:
    // The window belongs to m_window; the reference holds until cleanup or the next call.
    MainWindow &open_window();
    QString path(const QString &name) const { return m_dir->filePath(name); }
    bool translate(const QString &text);
    // Its QVERIFY checks return from prepare alone, so the caller has to ask whether the test has
    // already failed.
    void prepare(Place place);
    bool mount_full_disk(const QString &folder);

    QTemporaryDir m_user_config; // the user's configuration folder for the whole run
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the fake service, so a test can change the answers after the services are in
    // place.
    std::shared_ptr<FakeTranslationState> m_translation;
    std::unique_ptr<ScopedServices> m_services;
    std::unique_ptr<MainWindow> m_window;
    QString m_previous_dir;
    // Empty while nothing is mounted; cleanup unmounts whatever is named here.
    QString m_mount;
};

// Lets QtTest carry these enums as data columns.
Q_DECLARE_METATYPE(TestFileCommands::Change)
Q_DECLARE_METATYPE(TestFileCommands::Place)

void TestFileCommands::initTestCase()
{
    // A write past the file-size limit must fail, not kill the test.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any chooser has looked for the toolkit's settings.
    QVERIFY(m_user_config.isValid());
    // Qt's file chooser keeps its memory in QtProject.conf under this folder. An empty folder of
    // the test's own keeps the user's settings out of it and lets load() check that nothing was
    // written.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_user_config.path()));
}

void TestFileCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previous_dir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_translation = std::make_shared<FakeTranslationState>();
    m_services = std::make_unique<ScopedServices>(fake_services(true, m_translation));
    // Qt's Italian texts as the program has them, not read yet: where a
    // failure is the first of them to be looked up (a file named on the
    // command line), reading the catalogue must not change how it is told.
    QVERIFY(install_toolkit_translation(*QCoreApplication::instance()));
}

// Undoes init in an order that matters: the window goes before the services it uses, and the mount
// and the current directory let go of the temporary folder before it is deleted. It also runs
// after a failed or skipped row.
void TestFileCommands::cleanup()
{
    m_window.reset();
    m_services.reset();
    // MNT_DETACH takes the mount out of the folder tree at once, even if something still has a
    // file open on it.
    if (!m_mount.isEmpty())
        umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    m_mount.clear();
    // Lets the temporary folder go also when not running as root.
    QFile::setPermissions(path(QStringLiteral("protetta")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir::setCurrent(m_previous_dir);
    m_dir.reset();
}

MainWindow &TestFileCommands::open_window()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    return *m_window;
}

// Needs an open window. Waits until the button is enabled again and the output holds something; a
// blank translation such as " \t  " counts, because isEmpty looks at the length alone.
bool TestFileCommands::translate(const QString &text)
{
    auto *input = m_window->findChild<QLineEdit *>(QStringLiteral("input_text"));
    auto *output = m_window->findChild<QLineEdit *>(QStringLiteral("output_text"));
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("translate_button"));
    input->setText(text);
    button->click();
    return QTest::qWaitFor([&] { return button->isEnabled() && !output->text().isEmpty(); });
}

// An empty box column means that no message may appear. Wherever a load is refused or cancelled,
// the expected input is the text the field had before.
void TestFileCommands::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("box");

    const QString before = QStringLiteral("testo precedente");
    const QString read_error = QStringLiteral("Errore nella lettura del file: ");
    QTest::newRow("utf-8 accents") << QByteArray("perch\xC3\xA9 cos\xC3\xAC") << Change::None
                                   << QStringLiteral("perché così") << QString();
    QTest::newRow("empty file") << QByteArray() << Change::None << QString() << QString();
    // The literal is split after \xBF because a hex escape swallows every hex digit that follows,
    // and the c of "ciao" is one.
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF"
                      "ciao")
        << Change::None << QStringLiteral("\uFEFFciao") << QString();
    // Eight bytes become seven characters: the CR LF pair counts as a single line break.
    QTest::newRow("CR LF and lone CR become LF")
        << QByteArray("a\r\nb\rc\nd") << Change::None << QStringLiteral("a\nb\nc\nd") << QString();
    // A QLineEdit takes 32767 characters unless told otherwise, so 40000 would be cut short at the
    // default.
    QTest::newRow("longer than the toolkit's default field")
        << QByteArray(40000, 'x') << Change::None << QString(40000, 'x') << QString();
    QTest::newRow("as long as the field holds")
        << QByteArray(100000, 'x') << Change::None << QString(100000, 'x') << QString();
    // The last character takes two bytes: 100,002 bytes, but 100,001 characters. That is under the
    // byte limit, so it is the character count that refuses the file.
    QTest::newRow("longer than the field holds")
        << QByteArray(100000, 'x') + QByteArray("\xC3\xA8") << Change::None << before
        << QStringLiteral("Il file contiene 100.001 caratteri, ma il campo di testo ne accetta al "
                          "massimo 100.000: il file non è stato caricato.");
    // The byte limit follows from the field's: a UTF-16 unit takes at most three bytes in UTF-8,
    // and 3 × 100,000 is 300,000. Four-byte sequences fill two units, so they need only two bytes
    // a unit.
    const QString too_large =
        read_error + QStringLiteral("il file è troppo grande (più di 300.000 byte)");
    // Exactly 300,000 bytes, the largest file that is still accepted.
    QTest::newRow("three bytes a character, as long as the field holds")
        << QByteArray("\xE2\x82\xAC").repeated(100000) << Change::None
        << QString(100000, QChar(0x20AC)) << QString();
    QTest::newRow("one byte more than any text the field holds")
        << QByteArray(300001, 'x') << Change::None << before << too_large;
    // Sparse: refused by the size alone, nothing of them read.
    QTest::newRow("1 GiB") << QByteArray("x") << Change::Sparse1GiB << before << too_large;
    // 64 GiB is 2 to the 36th, which cut to 32 bits would be 0, so a size held in too narrow a
    // type would pass for an empty file.
    QTest::newRow("64 GiB") << QByteArray("x") << Change::Sparse64GiB << before << too_large;
    QTest::newRow("chooser cancelled")
        << QByteArray("nuovo") << Change::Cancel << before << QString();
    // The five letters of "perch" sit at offsets 0 to 4, so the bad byte is at 5. In UTF-8, 0xE9
    // opens a three-byte sequence, and the space after it cannot continue one.
    QTest::newRow("latin-1 accents")
        << QByteArray("perch\xE9 cos\xEC") << Change::None << before
        << read_error + QStringLiteral("il contenuto non è testo UTF-8 valido: sequenza non "
                                       "valida a 5 byte dall'inizio del file (byte 0xE9)");
    QTest::newRow("removed after choosing")
        << QByteArray("nuovo") << Change::Remove << before << QStringLiteral("File non trovato.");
    QTest::newRow("replaced by a folder")
        << QByteArray("nuovo") << Change::Folder << before
        << read_error + QStringLiteral("il percorso indica una cartella, non un file");
    // Opening a pipe for reading normally blocks until a writer comes, so a load that opened it
    // without a look at its type could hang here.
    QTest::newRow("named pipe") << QByteArray() << Change::Pipe << before
                                << read_error + QStringLiteral("non è un file normale");
    QTest::newRow("no read permission") << QByteArray("segreto") << Change::Unreadable << before
                                        << read_error + QStringLiteral("accesso negato");
}

// Sets up the file, answers the chooser from inside the click, then compares the field and the
// boxes with the row.
void TestFileCommands::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Change, change);
    QFETCH(QString, input);
    QFETCH(QString, box);

    const QString file = path(QStringLiteral("testo.txt"));
    if (change == Change::Pipe)
        QVERIFY(mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
    else
        QVERIFY(write_file(file, bytes));
    if (change == Change::Unreadable)
        QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
    if (change == Change::Sparse1GiB || change == Change::Sparse64GiB) {
        // 1LL << 30 is 1,073,741,824 bytes; the 64-bit literals keep the larger shift from
        // overflowing.
        const qint64 size = (change == Change::Sparse1GiB ? 1LL : 64LL) << 30;
        // Growing a file this way writes no data, but some file systems refuse the length, and
        // then the row has nothing to test.
        if (!QFile::resize(file, size))
            QSKIP("the temporary folder's file system holds no sparse file this large");
    }
    // Engaged only for the row that needs it, after the file has been made, and held until the
    // test returns.
    std::optional<PermissionsEnforced> enforced;
    if (change == Change::Unreadable && !enforced.emplace().active())
        QSKIP("running as root without the means to give up the permission override");

    MainWindow &window = open_window();
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("input_text"));
    field->setText(QStringLiteral("testo precedente"));
    ModalScript script([&](QDialog *dialog) {
        if (change == Change::Cancel)
            return; // left open: rejected
        // The signal comes as the chooser accepts the name, so the file was still there when it
        // was chosen and changes before the window gets to read it.
        QObject::connect(qobject_cast<QFileDialog *>(dialog), &QFileDialog::fileSelected, dialog,
                         [&] {
                             // The folder takes over the file's name, so the file has to go first
                             // in both cases.
                             if (change == Change::Remove || change == Change::Folder)
                                 QFile::remove(file);
                             if (change == Change::Folder)
                                 QDir().mkdir(file);
                         });
        // Comes after the connection, because Return is what sets off the signal.
        enter_in_file_dialog(dialog, file);
    });
    window.findChild<QPushButton *>(QStringLiteral("load_file_button"))->click();

    QCOMPARE(script.dialogs, QStringList{QStringLiteral("Seleziona file di testo")});
    QCOMPARE(field->text(), input);
    // The chooser has gone and remembers nothing: no QtProject.conf.
    QCOMPARE(QDir(m_user_config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    if (box.isEmpty()) {
        QVERIFY(script.boxes.isEmpty());
        return;
    }
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, QStringLiteral("Errore"));
    QCOMPARE(script.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(script.boxes[0].text, box);
}

// Files named on the command line (as a file manager passes them): the one
// file is loaded as the chooser's would be, with the same boxes, once the
// window is on screen; two are refused whole.
void TestFileCommands::load_from_command_line_data()
{
    QTest::addColumn<QStringList>("names"); // files made in the test folder; "-" ones are not
    // Expected text of the field, which starts out empty: a refused load leaves it so.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("box");

    QTest::newRow("utf-8 file") << QStringList{"buono.txt"} << QStringLiteral("perché così")
                                << QMessageBox::NoIcon << QString();
    QTest::newRow("invalid utf-8")
        << QStringList{"latino.txt"} << QString() << QMessageBox::Critical
        << QStringLiteral("Errore nella lettura del file: il contenuto non è testo UTF-8 valido: "
                          "sequenza non valida a 5 byte dall'inizio del file (byte 0xE9)");
    QTest::newRow("missing") << QStringList{"-assente.txt"} << QString() << QMessageBox::Critical
                             << QStringLiteral("File non trovato.");
    QTest::newRow("a folder") << QStringList{"cartella"} << QString() << QMessageBox::Critical
                              << QStringLiteral("Errore nella lettura del file: il percorso "
                                                "indica una cartella, non un file");
    // The file is there: only a missing one is "not found".
    const QString refused = QStringLiteral("Errore nella lettura del file: accesso negato");
    QTest::newRow("no read permission")
        << QStringList{"segreto.txt"} << QString() << QMessageBox::Critical << refused;
    // The file itself is readable; it is the folder above it that bars the way.
    QTest::newRow("in a folder that may not be searched")
        << QStringList{"protetta/dentro.txt"} << QString() << QMessageBox::Critical << refused;
    QTest::newRow("two files") << QStringList{"buono.txt", "latino.txt"} << QString()
                               << QMessageBox::Warning
                               << QStringLiteral("Si può aprire un solo file alla volta, ma ne "
                                                 "sono stati indicati 2: nessun file è stato "
                                                 "caricato.");
}

void TestFileCommands::load_from_command_line()
{
    QFETCH(QStringList, names);
    QFETCH(QString, input);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, box);

    // Every row gets the same set of files; only the names passed to the window differ.
    QVERIFY(write_file(path(QStringLiteral("buono.txt")), "perch\xC3\xA9 cos\xC3\xAC"));
    QVERIFY(write_file(path(QStringLiteral("latino.txt")), "perch\xE9 cos\xEC"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("cartella")));
    QVERIFY(write_file(path(QStringLiteral("segreto.txt")), "segreto"));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("segreto.txt")), QFile::WriteOwner));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("protetta")));
    QVERIFY(write_file(path(QStringLiteral("protetta/dentro.txt")), "dentro"));
    // Read and write without execute: names in the folder can be listed but not looked up. The
    // file inside has to be written before this.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("protetta")),
                                  QFile::ReadOwner | QFile::WriteOwner));
    // The dash only marks a name with no file behind it and is not passed on: "-assente.txt"
    // becomes the path of "assente.txt".
    QStringList paths;
    for (const QString &name : names)
        paths << path(name.startsWith(u'-') ? name.mid(1) : name);
    std::optional<PermissionsEnforced> enforced;
    // The expected message picks out the rows that depend on mode bits.
    if (box.endsWith(QStringLiteral("accesso negato")) && !enforced.emplace().active())
        QSKIP("running as root without the means to give up the permission override");

    ModalScript script;
    MainWindow &window = open_window();
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("input_text"));
    // The load happens later, from the event loop, so the checks below wait for its result instead
    // of reading it at once.
    window.load_files_when_shown(paths);
    if (box.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), input, 20000);
        QVERIFY(script.boxes.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(script.boxes.size(), 1, 20000);
        QCOMPARE(script.boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(script.boxes[0].icon, icon);
        QCOMPARE(script.boxes[0].text, box);
        QCOMPARE(field->text(), input);
    }
    QVERIFY(script.dialogs.isEmpty()); // no chooser
}

void TestFileCommands::save_refused_data()
{
    QTest::addColumn<QString>("translation"); // empty: none made

    QTest::newRow("before any translation") << QString();
    // Has characters but nothing visible, so it must be refused just like no translation at all.
    QTest::newRow("blank translation") << QStringLiteral(" \t  ");
}

void TestFileCommands::save_refused()
{
    QFETCH(QString, translation);

    MainWindow &window = open_window();
    if (!translation.isEmpty()) {
        // The text is captured by value, because the fake service calls the lambda later.
        m_translation->answer = [translation](const QString &, int) {
            return TranslationResult(translation);
        };
        QVERIFY(translate(QStringLiteral("ciao")));
    }
    ModalScript script;
    window.findChild<QPushButton *>(QStringLiteral("save_button"))->click();

    QVERIFY(script.dialogs.isEmpty()); // no name asked
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, QStringLiteral("Errore"));
    QCOMPARE(script.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(script.boxes[0].text, QStringLiteral("Nessun testo tradotto da salvare."));
    QVERIFY(files_in(m_dir->path()).isEmpty());
}

// Returns false only when the mount itself fails, as it does without the privilege to mount; the
// caller then skips the row.
bool TestFileCommands::mount_full_disk(const QString &folder)
{
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    // Noted as soon as the mount exists, so cleanup undoes it whatever happens next.
    m_mount = folder;
    // Written before the filling starts, while there is still room.
    write_file(folder + QStringLiteral("/vecchio.txt"), "vecchio contenuto");
    // Fill the rest, so the next file gets no room at all.
    QFile filler(folder + QStringLiteral("/riempitivo"));
    // Unbuffered, so that each write reports what the file system really took.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    const QByteArray block(4096, 'x');
    // Stops at the first block that does not fit whole; the single bytes after it use up what is
    // left.
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    return true;
}

void TestFileCommands::prepare(Place place)
{
    switch (place) {
    case Place::Plain:
        break;
    case Place::Existing:
    // The size limit itself is set only in save(), once the prompt is open; here it needs just an
    // old file to keep.
    case Place::SizeLimit:
        QVERIFY(write_file(path(QStringLiteral("vecchio.txt")), "vecchio contenuto"));
        break;
    case Place::Folder:
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("cartella")));
        break;
    // Only the mount point; save() mounts the disk itself, so that it can skip the row if that is
    // not possible.
    case Place::FullDisk:
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("disco")));
        break;
    // The old file has to be in place before the folder loses its write permission.
    case Place::ReadOnlyFolder:
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("protetta")));
        QVERIFY(write_file(path(QStringLiteral("protetta/vecchio.txt")), "vecchio contenuto"));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("protetta")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
}

void TestFileCommands::save_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // of the named file afterwards; null: none
    QTest::addColumn<QStringList>("files");  // in the file's folder afterwards
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QByteArray saved = kSaved.toUtf8();
#ifdef Q_OS_WIN
    saved.replace("\n", "\r\n");
#endif
    const QByteArray old("vecchio contenuto");
    const QString ok = QStringLiteral("Salvataggio riuscito");
    const QString failed = QStringLiteral("Errore di salvataggio");
    const QString done = QStringLiteral("Il file è stato salvato come ");
    const auto cannot = [](const QString &name, const QString &why) {
        return QStringLiteral("Impossibile salvare il file %1: %2.").arg(name, why);
    };

    QTest::newRow("name without extension")
        << Place::Plain << "traduzione" << saved << QStringList{"traduzione"} << ok
        << done + "traduzione";
    QTest::newRow("blanks in the name kept")
        << Place::Plain << " con spazi .txt " << saved << QStringList{" con spazi .txt "} << ok
        << done + " con spazi .txt ";
    QTest::newRow("existing file overwritten")
        << Place::Existing << "vecchio.txt" << saved << QStringList{"vecchio.txt"} << ok
        << done + "vecchio.txt";
    // The list of files is not compared here: the folder does not exist afterwards either, and
    // save() checks for that.
    QTest::newRow("missing folder")
        << Place::Plain << "manca/traduzione.txt" << QByteArray() << QStringList{} << failed
        << cannot("manca/traduzione.txt", "la cartella di destinazione non esiste");
    // The null content says that no regular file bears the name. The list is empty because
    // files_in leaves folders out.
    QTest::newRow("name of a folder")
        << Place::Folder << "cartella" << QByteArray() << QStringList{} << failed
        << cannot("cartella", "il percorso indica una cartella, non un file");
    // The exact list also shows that a failed save leaves no partial file next to the old one.
    QTest::newRow("full disk keeps the old content")
        << Place::FullDisk << "disco/vecchio.txt" << old << QStringList{"riempitivo", "vecchio.txt"}
        << failed << cannot("disco/vecchio.txt", "spazio su disco esaurito");
    QTest::newRow("file-size limit keeps the old content")
        << Place::SizeLimit << "vecchio.txt" << old << QStringList{"vecchio.txt"} << failed
        << cannot("vecchio.txt", "il file supera la dimensione massima consentita");
    // The old file stays writable; only its folder is not. The save is expected to be refused all
    // the same.
    QTest::newRow("read-only folder keeps the old content")
        << Place::ReadOnlyFolder << "protetta/vecchio.txt" << old << QStringList{"vecchio.txt"}
        << failed << cannot("protetta/vecchio.txt", "accesso negato");
}

void TestFileCommands::save()
{
    QFETCH(Place, place);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, files);
    QFETCH(QString, title);
    QFETCH(QString, text);

    prepare(place);
    // A failed QVERIFY in prepare ended only that function.
    if (QTest::currentTestFailed())
        return;
    if (place == Place::FullDisk && !mount_full_disk(path(QStringLiteral("disco"))))
        QSKIP("no tmpfs can be mounted here; the file-size limit row covers a failed write");
    MainWindow &window = open_window();
    QVERIFY(translate(QStringLiteral("perché\nsì")));
    auto *output = window.findChild<QLineEdit *>(QStringLiteral("output_text"));
    QCOMPARE(output->text(), kSaved);

    std::optional<PermissionsEnforced> enforced;
    if (place == Place::ReadOnlyFolder) {
        enforced.emplace();
        if (!enforced->active())
            QSKIP("running as root without the means to give up the permission override");
    }
    // Declared outside the handler so that the limit outlasts it and is still in force when the
    // window writes.
    std::optional<FileSizeLimit> limit;
    ModalScript script([&](QDialog *dialog) {
        // Four bytes are fewer than the 13 that kSaved takes in UTF-8, so the write fails partway.
        // Set only now, the limit spares everything done before the prompt.
        if (place == Place::SizeLimit)
            limit.emplace(4);
        type_into_name_prompt(dialog, name);
    });
    window.findChild<QPushButton *>(QStringLiteral("save_button"))->click();
    // Both are lifted before the checks, since the size limit would also hit anything else the
    // test process writes.
    limit.reset();
    enforced.reset();

    QCOMPARE(script.dialogs, QStringList{QStringLiteral("Salva traduzione")});
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, title);
    QCOMPARE(script.boxes[0].icon, title == QStringLiteral("Errore di salvataggio")
                                       ? QMessageBox::Critical
                                       : QMessageBox::Information);
    QCOMPARE(script.boxes[0].text, text);
    // Relative names resolve against the current directory, which is the test's folder, just as
    // they do for the window.
    const QFileInfo saved(name);
    QCOMPARE(saved.isFile(), !content.isNull());
    if (!content.isNull())
        QCOMPARE(file_bytes(name), content);
    if (saved.dir().exists())
        QCOMPARE(files_in(saved.path()), files);
    QCOMPARE(output->text(), kSaved);
}

void TestFileCommands::save_abandoned_data()
{
    QTest::addColumn<bool>("confirm"); // confirm the empty name, or cancel

    QTest::newRow("prompt cancelled") << false;
    QTest::newRow("empty name confirmed") << true;
}

// Neither way of giving no name is an error: no box appears and no file is made.
void TestFileCommands::save_abandoned()
{
    QFETCH(bool, confirm);

    MainWindow &window = open_window();
    QVERIFY(translate(QStringLiteral("ciao")));
    ModalScript script([&](QDialog *dialog) {
        press_dialog_button(dialog, confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    });
    window.findChild<QPushButton *>(QStringLiteral("save_button"))->click();

    QCOMPARE(script.dialogs, QStringList{QStringLiteral("Salva traduzione")});
    QVERIFY(script.boxes.isEmpty());
    QVERIFY(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Saves while a second translation arrives behind the open prompt; the file must hold the text
// that was shown when the save button was clicked.
void TestFileCommands::save_keeps_text_taken_before_prompt()
{
    MainWindow &window = open_window();
    QVERIFY(translate(QStringLiteral("prima")));
    // From here the fake service holds its answer back until release(), so the second translation
    // is still pending when the prompt opens.
    m_translation->gated = true;
    auto *input = window.findChild<QLineEdit *>(QStringLiteral("input_text"));
    auto *output = window.findChild<QLineEdit *>(QStringLiteral("output_text"));
    input->setText(QStringLiteral("dopo"));
    window.findChild<QPushButton *>(QStringLiteral("translate_button"))->click();

    bool finished_while_open = false;
    ModalScript script([&](QDialog *dialog) {
        m_translation->release();
        // Waits inside the prompt's own event loop, so the output has already changed to "<dopo>"
        // before a name is given.
        finished_while_open =
            QTest::qWaitFor([&] { return output->text() == QStringLiteral("<dopo>"); }, 5000);
        type_into_name_prompt(dialog, QStringLiteral("traduzione.txt"));
    });
    window.findChild<QPushButton *>(QStringLiteral("save_button"))->click();

    // Without this, a translation that came too late would let the last check pass for the wrong
    // reason.
    QVERIFY(finished_while_open);
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(script.boxes[0].title, QStringLiteral("Salvataggio riuscito"));
    // The output field shows "<dopo>" by now, so "<prima>" can only come from a copy taken before
    // the prompt.
    QCOMPARE(file_bytes(QStringLiteral("traduzione.txt")), QByteArray("<prima>"));
}

QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
