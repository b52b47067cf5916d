#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int kUsageError = 2;

QString help_text(const QString &program)
{
    return QStringLiteral(
               "Uso: %1 [opzioni]\n"
               "Traduce testi tra 103 lingue, li detta al microfono e legge ad alta voce la "
               "traduzione.\n"
               "\n"
               "Opzioni:\n"
               "  -h, --help     Mostra questo aiuto ed esce.\n"
               "  -v, --version  Mostra la versione ed esce.\n"
               "\n"
               "Sono accettate anche le opzioni standard di Qt (per esempio -platform, -style).\n"
               "Le chiavi dei servizi vengono dalle variabili d'ambiente "
               "TRADUTTORE_TRANSLATE_KEY,\n"
               "TRADUTTORE_TRANSLATE_URL, TRADUTTORE_TRANSLATE_CLIENT, TRADUTTORE_SPEECH_KEY e\n"
               "TRADUTTORE_SPEECH_URL, oppure dal file "
               "$XDG_CONFIG_HOME/traduttore/traduttore.conf\n"
               "(~/.config/traduttore/traduttore.conf); l'ambiente prevale sul file.\n")
        .arg(program);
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

// The unknown option as the user wrote it ("-x", "--colour").
QString as_typed(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments.mid(1)) {
        const QString option = argument.section(u'=', 0, 0);
        if (option.startsWith(u'-') &&
            QStringView(option).mid(option.startsWith(u"--") ? 2 : 1) == name)
            return option;
    }
    return QStringLiteral("--") + name;
}

} // namespace

CommandLineOutcome parse_command_line(const QStringList &arguments)
{
    const QString program = QStringLiteral("traduttore");
    QCommandLineParser parser;
    // "-reverse" is one of the toolkit's options, not -r -e -v ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra questo aiuto ed esce."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra la versione ed esce."));
    parser.addOption(help);
    parser.addOption(version);
    const bool parsed = parser.parse(arguments);

    CommandLineOutcome outcome;
    if (parser.isSet(help)) {
        outcome.exit_status = 0;
        outcome.standard_output = help_text(program);
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.exit_status = 0;
        outcome.standard_output =
            QStringLiteral("%1 %2\n").arg(program, QStringLiteral(TRADUTTORE_VERSION));
        return outcome;
    }
    // The parser's own messages are in English: ours are written here.
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return usage_error(program, QStringLiteral("opzioni non valide"));
        return usage_error(program, QStringLiteral("opzione sconosciuta \"%1\"")
                                        .arg(as_typed(arguments, unknown.constFirst())));
    }
    if (!parser.positionalArguments().isEmpty())
        return usage_error(program, QStringLiteral("argomento inatteso \"%1\"")
                                        .arg(parser.positionalArguments().constFirst()));
    return outcome;
}

std::optional<int> answer_help_or_version(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineOutcome outcome = parse_command_line(arguments);
    if (outcome.exit_status != 0)
        return std::nullopt;
    std::fputs(outcome.standard_output.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return outcome.exit_status;
}

std::optional<int> refuse_unknown_arguments()
{
    const CommandLineOutcome outcome = parse_command_line(QCoreApplication::arguments());
    if (!outcome.exit_status)
        return std::nullopt;
    std::fputs(outcome.standard_output.toLocal8Bit().constData(), stdout);
    std::fputs(outcome.standard_error.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    return outcome.exit_status;
}
