#include "terminal_translation.h"

#include "command_line.h"
#include "platform/console.h"
#include "platform/settings.h"
#include "platform/unexpected_failure.h"
#include "setting_names.h"
#include "text_files.h"
#include "text_limits.h"
#include "translation/chunking.h"
#include "translation/language_catalog.h"
#include "translation/translation_client.h"
#include "translation/translation_factory.h"
#include "translation/translation_thread.h"
#include "window_program.h"

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr int kNotTranslated = 1;

struct Text {
    QString text;
    QString problem; // the sentence that says why there is no text
};

// A text file's last line end ends its last line; it is not text to translate.
QString without_last_line_end(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

Text text_from_file(const QString &path)
{
    const FileResult<QString> read = read_text_file(path, kInputFileByteLimit);
    if (!read)
        return {{}, load_failure_text(read.failure())};
    if (read->size() > kInputTextLimit)
        return {{}, file_refused_text(read->size())};
    return {without_last_line_end(*read), {}};
}

Text text_from_standard_input()
{
    const std::optional<QByteArray> bytes = read_standard_input(kInputFileByteLimit);
    if (!bytes)
        return {{}, QStringLiteral("Errore nella lettura dello standard input.")};
    // More bytes than the input can hold characters, whatever they are.
    if (bytes->size() > kInputFileByteLimit)
        return {{}, input_refused_text()};
    const qsizetype invalid = first_invalid_utf8(*bytes);
    if (invalid >= 0)
        return {{},
                QStringLiteral("Lo standard input non è testo UTF-8 valido: sequenza non valida a "
                               "%1 byte dall'inizio (byte 0x%2).")
                    .arg(invalid)
                    .arg(QString::number(quint8(bytes->at(invalid)), 16)
                             .toUpper()
                             .rightJustified(2, u'0'))};
    const QString text = without_last_line_end(decode_text(*bytes));
    if (text.size() > kInputTextLimit)
        return {{}, input_refused_text()};
    return {text, {}};
}

Text text_from_picture(const QString &path, const QString &language_code)
{
    // The picture decoders come with the window's libraries.
    QString reason;
    const WindowProgram *window = window_program(&reason);
    if (!window)
        return {{},
                QStringLiteral("Impossibile leggere le immagini: manca una parte del programma "
                               "(%1).")
                    .arg(reason)};
    const PictureReading read = window->read_picture(path, language_code);
    return {read.text, read.problem};
}

Text text_of(const TerminalRequest &request)
{
    switch (request.source) {
    case TerminalRequest::Source::Words: {
        const QString text = request.words.join(u' ');
        if (text.size() > kInputTextLimit)
            return {{}, input_refused_text()};
        return {text, {}};
    }
    case TerminalRequest::Source::File:
        return text_from_file(request.file);
    case TerminalRequest::Source::Image:
        return text_from_picture(request.file, request.from);
    case TerminalRequest::Source::StandardInput:
        break;
    }
    return text_from_standard_input();
}

void say(const QString &sentence)
{
    write_error_text(QStringLiteral("traduttore: ") + sentence + u'\n');
}

// "Traduzione: 7/21 parti", rewritten in place on a terminal.
class ProgressLine {
public:
    explicit ProgressLine(int chunks)
        : m_chunks(chunks)
        , m_shown(chunks > 1 && standard_error_is_terminal())
    {
        show(0);
    }
    ~ProgressLine() { clear(); }

    void show(int done)
    {
        if (!m_shown)
            return;
        m_line = QStringLiteral("Traduzione: %1/%2 parti").arg(done).arg(m_chunks);
        write_error_text(u'\r' + m_line);
    }
    // Blanks over the line, so what follows starts on a clean one.
    void clear()
    {
        if (m_shown && !m_line.isEmpty())
            write_error_text(u'\r' + QString(m_line.size(), u' ') + u'\r');
        m_line.clear();
    }

private:
    int m_chunks;
    bool m_shown;
    QString m_line;
};

int translate(const TerminalRequest &request)
{
    const Text input = text_of(request);
    if (!input.problem.isEmpty()) {
        say(input.problem);
        return kNotTranslated;
    }
    if (input.text.trimmed().isEmpty()) {
        say(QStringLiteral("Inserisci un testo da tradurre."));
        return kNotTranslated;
    }
    std::unique_ptr<TranslationClient> client = TranslationClients::make();
    if (!client) {
        say(translation_error_message(QStringLiteral("servizio di traduzione non disponibile.")));
        return kNotTranslated;
    }
    const QStringList chunks = split_into_chunks(input.text);
    QString translation;
    {
        ProgressLine progress(int(chunks.size()));
        for (qsizetype k = 0; k < chunks.size(); ++k) {
            const TranslationResult reply =
                client->translate(chunks.at(k), request.from, request.to);
            if (!reply) {
                progress.clear();
                say(translation_error_message(reply.message()));
                return kNotTranslated;
            }
            translation += *reply;
            progress.show(int(k + 1));
        }
    }
    if (request.from == QLatin1StringView(kDetectSourceLanguage)) {
        const QString code = client->detected_language();
        const QString name = language_name_for_code(code);
        if (code.isEmpty())
            say(QStringLiteral("Il servizio non ha indicato la lingua del testo."));
        else
            write_error_text(QStringLiteral("Lingua rilevata: ") +
                             (name.isNull() ? code : name + QStringLiteral(" (") + code + u')') +
                             u'\n');
    }
    if (!write_output_text(translation + u'\n')) {
        say(QStringLiteral("La traduzione non si è potuta scrivere sullo standard output."));
        return kNotTranslated;
    }
    return 0;
}

} // namespace

int translate_in_terminal(int argc, char *argv[])
{
    end_on_interrupt(kInterruptedStatus);
    // The event loop the requests wait in; nothing of the GUI is started.
    QCoreApplication app(argc, argv);
    // On Windows the wide-character arguments, which argv may not represent.
    const CommandLineOutcome outcome = parse_command_line(QCoreApplication::arguments());
    if (outcome.exit_status || !outcome.terminal) {
        show_command_line_answer(outcome.standard_output, outcome.standard_error);
        return outcome.exit_status.value_or(2);
    }
    // Before the configuration file is first read, so that it may hold every
    // layer's names; only the translation's service is needed here.
    declare_every_setting();
    TranslationClients::install(make_translation_client);
    // Read now, its problems told once: the window module, which reads a
    // picture, reads the file again into its own copy of the settings.
    config_file_problems();
    int status = kNotTranslated;
    try {
        status = translate(*outcome.terminal);
    } catch (...) {
        say(translation_error_message(unexpected_failure_reason()));
    }
    // Everything is written: the libraries' teardown (TLS, the toolkit) would
    // only cost time, and on Windows it may wait for ever once a request has
    // been made.
    end_process_at_once(status);
}

std::optional<int> answer_command_line(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLineOutcome outcome = parse_command_line(arguments);
    if (outcome.exit_status)
        show_command_line_answer(outcome.standard_output, outcome.standard_error);
    else if (outcome.terminal)
        return translate_in_terminal(argc, argv);
    return outcome.exit_status;
}
