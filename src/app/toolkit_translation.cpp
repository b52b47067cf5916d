#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool install_toolkit_translation(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    // A Windows program carries Qt's catalogues in translations/ beside it;
    // elsewhere they are the system's.
    const QStringList folders{QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_it"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}
