#include "main_window.h"
#include "message_box.h"
#include "ocr/picture.h"
#include "text_files.h"
#include "text_limits.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <cstdio>

namespace {

// Qt's chooser keeps its last folder, its history and its layout in the
// toolkit's settings (QtProject.conf in the user's configuration folder) as
// it closes. The program remembers nothing and has no settings of that kind:
// the toolkit's go to a folder that cannot exist (one inside the program's
// own file), so they are neither read nor written. On Windows they are the
// registry's, which setPath() cannot move.
void keep_chooser_from_remembering()
{
    static const bool moved = [] {
        const QString nowhere =
            QCoreApplication::applicationFilePath() + QStringLiteral("/nessuna-impostazione");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, nowhere);
        return true;
    }();
    Q_UNUSED(moved);
}

} // namespace

void MainWindow::load_text_from_file()
{
    keep_chooser_from_remembering();
    // Its button is disabled meanwhile; the keys still come here.
    if (reading_picture())
        return;
    // Text files stay the first choice, and the one shown at first.
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Seleziona file di testo"), QString(),
        QStringLiteral("File di testo (*.txt);;Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.tif "
                       "*.tiff *.webp)"));
    if (path.isEmpty())
        return;
    load_input_from(path);
}

void MainWindow::load_input_from(const QString &path)
{
    // A file loaded now would be replaced by the picture's text at once.
    if (reading_picture())
        return;
    if (has_picture_suffix(path)) {
        read_picture_into_input(path, QImage());
        return;
    }
    const FileResult<QString> read = read_text_file(path, kInputFileByteLimit);
    if (!read) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"),
                         load_failure_text(read.failure()));
        return;
    }
    if (read->size() > kInputTextLimit) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"),
                         file_refused_text(read->size()));
        return;
    }
    input_text->setText(*read);
}

// The lambda copies paths because it can run after this call has returned.
void MainWindow::load_files_when_shown(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // Read after the first frame, so that a large file never delays it, and
    // answered in the window, where a user who started the program from a
    // file manager sees it.
    run_after_first_frame([this, paths] {
        if (paths.size() == 1) {
            load_input_from(paths.constFirst());
            return;
        }
        const QString refusal =
            QStringLiteral("Si può aprire un solo file alla volta, ma ne sono stati indicati %1: "
                           "nessun file è stato caricato.")
                .arg(paths.size());
        std::fprintf(stderr, "traduttore: %s\n", refusal.toLocal8Bit().constData());
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"), refusal);
    });
}

void MainWindow::save_text()
{
    // Taken now: a translation may finish while the name prompt is open.
    const QString text = output_text->text();
    if (text.trimmed().isEmpty()) {
        show_message_box(this, QMessageBox::Warning, QStringLiteral("Errore"),
                         QStringLiteral("Nessun testo tradotto da salvare."));
        return;
    }
    bool accepted = false;
    const QString filename = QInputDialog::getText(this, QStringLiteral("Salva traduzione"),
                                                   QStringLiteral("Nome file:"), QLineEdit::Normal,
                                                   QString(), &accepted);
    if (!accepted || filename.isEmpty())
        return;
    if (const FileResult<void> written = write_text_file(filename, text); !written) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore di salvataggio"),
                         written.message());
        return;
    }
    show_message_box(this, QMessageBox::Information, QStringLiteral("Salvataggio riuscito"),
                     QStringLiteral("Il file è stato salvato come %1").arg(filename));
}
