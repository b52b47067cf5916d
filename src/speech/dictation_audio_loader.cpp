/*
 * Finds the dictation audio module on disk, loads it and obtains its function table through one
 * exported entry point. The folders are tried in order, and a module that fails to load, lacks the
 * entry or refuses the version makes the search go on. dictation_audio_table() runs this once and
 * keeps the outcome, good or bad, for every later call.
 */
#include "dictation_audio_loader.h"

#include "platform/process_exit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <mutex>

namespace {

using Entry = const DictationAudio *(*)(int, const DictationAudioHost *);

} // namespace

QStringList dictation_audio_folders()
{
    // Beside the program (the build folder), or where it is installed; both
    // relative to the program itself, never to the working folder.
    const QString program_dir = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(program_dir + u'/' + QStringLiteral(TRADUTTORE_AUDIO_MODULE_RELDIR)),
            program_dir};
}

RecognitionResult<const DictationAudio *> load_dictation_audio(const QStringList &folders)
{
    QString reason;
    for (const QString &folder : folders) {
        const QString path = folder + u'/' + QStringLiteral(TRADUTTORE_AUDIO_MODULE_FILE);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: its threads may outlive any one dictation.
        QLibrary library(path);
        // QLibrary's destructor does not unload, so the table returned below stays valid once this
        // object is gone.
        if (!library.load()) {
            reason = library.errorString();
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library.resolve("traduttore_dictation_audio"));
        if (!entry) {
            reason = library.errorString();
            continue;
        }
        static const DictationAudioHost host{&process_exit::stop_deadline,
                                             &process_exit::shutting_down,
                                             &process_exit::note_abandoned};
        // The module answers null when its own version differs, so a table of another layout is
        // never used.
        if (const DictationAudio *table = entry(DictationAudio::kVersion, &host))
            return table;
        reason = QStringLiteral("%1 è di un'altra versione del programma").arg(path);
    }
    // Reached with an empty reason when no folder held the file; otherwise the last failure is the
    // one reported.
    if (reason.isEmpty())
        reason = QStringLiteral("%1 non trovato").arg(QStringLiteral(TRADUTTORE_AUDIO_MODULE_FILE));
    return Failure(
        RecognitionFailure::Unavailable,
        QStringLiteral("impossibile caricare il modulo audio della dettatura (%1).").arg(reason));
}

RecognitionResult<const DictationAudio *> dictation_audio_table()
{
    // One attempt per process: a missing module stays missing.
    static std::once_flag once;
    // Only a placeholder: call_once replaces it before anyone reads it, and threads arriving
    // during the load wait for it to end.
    static RecognitionResult<const DictationAudio *> loaded =
        Failure(RecognitionFailure::Unavailable, QString());
    std::call_once(once, [] { loaded = load_dictation_audio(dictation_audio_folders()); });
    return loaded;
}
