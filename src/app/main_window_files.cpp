#include "main_window.h"
#include "message_box.h"
#include "text_files.h"
#include "text_limits.h"

#include <QCoreApplication>
#include <QFileDialog>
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

QString load_failure_text(const Failure<FileFailure> &failure)
{
    if (failure.kind == FileFailure::NotFound)
        return QStringLiteral("File non trovato.");
    return QStringLiteral("Errore nella lettura del file: %1").arg(failure.message);
}

} // namespace

void MainWindow::load_text_from_file()
{
    keep_chooser_from_remembering();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Seleziona file di testo"), QString(),
                                     QStringLiteral("File di testo (*.txt)"));
    if (path.isEmpty())
        return;
    load_input_from(path);
}

void MainWindow::load_input_from(const QString &path)
{
    const FileResult<QString> read = read_text_file(path, kInputFileByteLimit);
    if (!read) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"),
                         load_failure_text(read.failure()));
        return;
    }
    if (read->size() > kInputTextLimit) {
        show_message_box(this, QMessageBox::Critical, QStringLiteral("Errore"),
                         QStringLiteral("Il file contiene ") + format_count(read->size()) +
                             QStringLiteral(" caratteri, ma il campo di testo ne accetta al "
                                            "massimo ") +
                             format_count(kInputTextLimit) +
                             QStringLiteral(": il file non è stato caricato."));
        return;
    }
    input_text->setText(*read);
}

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
                         written.error());
        return;
    }
    show_message_box(this, QMessageBox::Information, QStringLiteral("Salvataggio riuscito"),
                     QStringLiteral("Il file è stato salvato come %1").arg(filename));
}
