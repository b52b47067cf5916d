#include "desktop_identity.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <algorithm>

namespace {

// Whether the program's icon is installed where icon themes end their
// search (hicolor), under any of the theme folders. Asking the theme costs
// reading its index of hundreds of folders (more when its cache is stale),
// which a run from the build folder, with no icon installed, pays for nothing.
bool icon_installed(const QString &id)
{
    static constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
    const QStringList roots = QIcon::themeSearchPaths();
    for (const QString &root : roots) {
        const QString hicolor = root + QStringLiteral("/hicolor/");
        if (QFileInfo::exists(hicolor + QStringLiteral("scalable/apps/") + id +
                              QStringLiteral(".svg")))
            return true;
        for (const int size : kSizes) {
            if (QFileInfo::exists(hicolor + QStringLiteral("%1x%1/apps/").arg(size) + id +
                                  QStringLiteral(".png")))
                return true;
        }
    }
    return false;
}

constexpr int kBuiltInSizes[] = {16, 32, 64, 128};

// The copy built into the program, decoded from its file at each request and
// kept nowhere: a window asks for every size once, when it is shown, and the
// images would otherwise stay in memory for the whole run.
class BuiltInIconEngine final : public QIconEngine {
public:
    explicit BuiltInIconEngine(QString id)
        : m_id(std::move(id))
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = std::max(size.width(), size.height());
        int side = kBuiltInSizes[std::size(kBuiltInSizes) - 1];
        for (const int available : kBuiltInSizes) {
            if (available >= wanted) {
                side = available;
                break;
            }
        }
        QPixmap pixmap(QStringLiteral(":/icons/%1/%2.png").arg(side).arg(m_id));
        if (!pixmap.isNull() && pixmap.size() != size)
            pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : kBuiltInSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine *clone() const override { return new BuiltInIconEngine(m_id); }
    QString key() const override { return QStringLiteral("traduttore-built-in"); }

private:
    QString m_id;
};

} // namespace

QString application_id()
{
    return QStringLiteral(TRADUTTORE_APP_ID);
}

void apply_desktop_identity()
{
    const QString id = application_id();
    // "io.github.traduttore.Traduttore" -> domain "traduttore.github.io".
    QStringList domain = id.split(u'.');
    domain.removeLast();
    std::reverse(domain.begin(), domain.end());

    // The lower-case name keeps the binary's name as X11 window class and the
    // per-user folder "traduttore".
    QCoreApplication::setApplicationName(QStringLiteral("traduttore"));
    QCoreApplication::setOrganizationDomain(domain.join(u'.'));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRADUTTORE_VERSION));
    QGuiApplication::setDesktopFileName(id);
}

void apply_window_icon()
{
    const QString id = application_id();
    // The theme's icon where the program is installed (a theme of the user's
    // may replace it), else the copy built into the program (a run from the
    // build folder).
    const QIcon built_in(new BuiltInIconEngine(id));
    QGuiApplication::setWindowIcon(icon_installed(id) ? QIcon::fromTheme(id, built_in) : built_in);
}
