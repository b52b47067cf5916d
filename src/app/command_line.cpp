#include "command_line.h"

#include "console.h"

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr int kUsageError = 2;

QString config_file_help()
{
#ifdef Q_OS_WIN
    return QStringLiteral("%APPDATA%\\traduttore\\traduttore.conf");
#else
    return QStringLiteral("$XDG_CONFIG_HOME/traduttore/traduttore.conf\n"
                          "(~/.config/traduttore/traduttore.conf)");
#endif
}

QString help_text(const QString &program)
{
    return QStringLiteral(
               "Uso: %1 [opzioni] [file]\n"
               "Traduce testi tra 103 lingue, li detta al microfono e legge ad alta voce la "
               "traduzione.\n"
               "Un file di testo UTF-8 indicato sulla riga di comando viene caricato nel campo "
               "di testo;\n"
               "di un'immagine (PNG, JPEG, BMP, GIF, TIFF o WebP) vi viene letto il testo.\n"
               "\n"
               "Opzioni:\n"
               "  -h, --help     Mostra questo aiuto ed esce.\n"
               "  -v, --version  Mostra la versione ed esce.\n"
               "\n"
               "Sono accettate anche le opzioni standard di Qt (per esempio -platform, -style).\n"
               "Le chiavi dei servizi vengono dalle variabili d'ambiente "
               "TRADUTTORE_TRANSLATE_KEY,\n"
               "TRADUTTORE_TRANSLATE_URL, TRADUTTORE_TRANSLATE_CLIENT, TRADUTTORE_SPEECH_KEY,\n"
               "TRADUTTORE_SPEECH_URL, TRADUTTORE_TRANSLATE_ENGINE (google o libretranslate),\n"
               "TRADUTTORE_LIBRETRANSLATE_URL e TRADUTTORE_LIBRETRANSLATE_KEY, oppure dal file\n"
               "%2; l'ambiente prevale sul file.\n")
        .arg(program, config_file_help());
}

CommandLineOutcome usage_error(const QString &program, const QString &problem)
{
    CommandLineOutcome outcome;
    outcome.exit_status = kUsageError;
    outcome.standard_error =
        QStringLiteral("%1: %2\nUsa \"%1 --help\" per l'elenco delle opzioni.\n")
            .arg(program, problem);
    return outcome;
}

// The toolkit's options as QGuiApplication, QApplication and the X11 platform
// take them out of the arguments, each with one or two leading dashes.
bool is_toolkit_option_with_value(QStringView name)
{
    static constexpr const char16_t *kNames[] = {
        u"platform",
        u"platformpluginpath",
        u"platformtheme",
        u"plugin",
        u"qwindowgeometry",
        u"qwindowtitle",
        u"qwindowicon",
        u"geometry",
        u"title",
        u"icon",
        u"session",
        u"style",
        u"stylesheet",
        u"display",
        u"name",
        u"visual",
    };
    for (const char16_t *known : kNames) {
        if (name == QStringView(known))
            return true;
    }
    return false;
}

bool is_toolkit_flag(QStringView name)
{
    static constexpr const char16_t *kNames[] = {
        u"reverse", u"testability", u"widgetcount", u"sync",
        u"nograb",  u"dograb",      u"qdevel",      u"qdebug",
    };
    for (const char16_t *known : kNames) {
        if (name == QStringView(known))
            return true;
    }
    return false;
}

// Options whose value follows "=" in the same argument.
bool is_toolkit_option_with_joined_value(QStringView name)
{
    return name == u"style" || name == u"stylesheet" || name == u"qmljsdebugger";
}

struct Walk {
    bool help = false;
    bool version = false;
    QString problem; // the first one met
    QStringList positional;
};

Walk walk(const QStringList &arguments)
{
    Walk seen;
    const auto note = [&seen](const QString &problem) {
        if (seen.problem.isEmpty())
            seen.problem = problem;
    };
    bool options_ended = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (options_ended || !argument.startsWith(u'-') || argument == u"-") {
            seen.positional << argument;
            continue;
        }
        if (argument == u"--") {
            options_ended = true;
            continue;
        }
        const QStringView option = QStringView(argument).mid(argument.startsWith(u"--") ? 2 : 1);
        const qsizetype equals = option.indexOf(u'=');
        const QStringView name = equals < 0 ? option : option.left(equals);
        const QString typed = argument.left(argument.size() - option.size() + name.size());
        if (equals >= 0) {
            if (!is_toolkit_option_with_joined_value(name))
                note(QStringLiteral("opzione sconosciuta \"%1\"").arg(typed));
            continue;
        }
        if (name == u"h" || name == u"help") {
            seen.help = true;
        } else if (name == u"v" || name == u"version") {
            seen.version = true;
        } else if (is_toolkit_flag(name)) {
        } else if (is_toolkit_option_with_value(name)) {
            if (++i >= arguments.size())
                note(QStringLiteral("l'opzione \"%1\" richiede un valore").arg(typed));
        } else {
            note(QStringLiteral("opzione sconosciuta \"%1\"").arg(typed));
        }
    }
    return seen;
}

void print(const CommandLineOutcome &outcome)
{
    show_command_line_answer(outcome.standard_output, outcome.standard_error);
}

} // namespace

CommandLineOutcome parse_command_line(const QStringList &arguments)
{
    const QString program = QStringLiteral("traduttore");
    const Walk seen = walk(arguments);
    CommandLineOutcome outcome;
    // Help wins over anything else on the line, mistakes included.
    if (seen.help) {
        outcome.exit_status = 0;
        outcome.standard_output = help_text(program);
        return outcome;
    }
    if (!seen.problem.isEmpty())
        return usage_error(program, seen.problem);
    if (seen.version) {
        if (!seen.positional.isEmpty())
            return usage_error(
                program,
                QStringLiteral("argomento inatteso \"%1\"").arg(seen.positional.constFirst()));
        outcome.exit_status = 0;
        outcome.standard_output =
            QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TRADUTTORE_VERSION));
        return outcome;
    }
    outcome.files = seen.positional;
    return outcome;
}

std::optional<int> answer_command_line(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLineOutcome outcome = parse_command_line(arguments);
    if (outcome.exit_status)
        print(outcome);
    return outcome.exit_status;
}

QStringList command_line_files()
{
    // The toolkit has taken out its options by now; on Windows these are the
    // wide-character arguments, which argv may not represent.
    return parse_command_line(QCoreApplication::arguments()).files;
}
