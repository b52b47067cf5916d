#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <mutex>

namespace {

// Qt's catalogue, read at the first text the toolkit asks for (its first
// dialog, menu or message) rather than at start, when the window shows
// none of Qt's own texts: the file's pages then stay out of memory in a
// run that never needs them.
class ToolkitTranslator final : public QTranslator {
public:
    ToolkitTranslator(QString file, QObject *parent)
        : QTranslator(parent)
        , m_file(std::move(file))
    {
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override
    {
        // Asked of every catalogue as it is installed; Italian reads left to
        // right, which no answer already means.
        if (qstrcmp(source, "QT_LAYOUT_DIRECTION") == 0 && qstrcmp(context, "QGuiApplication") == 0)
            return {};
        std::call_once(m_loaded, [this] { (void)m_catalogue.load(m_file); });
        return m_catalogue.translate(context, source, disambiguation, n);
    }

private:
    QString m_file;
    mutable QTranslator m_catalogue;
    mutable std::once_flag m_loaded;
};

} // namespace

bool install_toolkit_translation(QCoreApplication &app)
{
    // A Windows program carries Qt's catalogues in translations/ beside it;
    // elsewhere they are the system's.
    const QStringList folders{QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        const QString file = folder + QStringLiteral("/qtbase_it.qm");
        if (QFileInfo::exists(file))
            return QCoreApplication::installTranslator(new ToolkitTranslator(file, &app));
    }
    return false;
}
