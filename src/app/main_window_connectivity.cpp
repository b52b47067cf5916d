#include "connectivity_probe.h"
#include "main_window.h"
#include "platform/startup_stamps.h"

#include <QLabel>

namespace {

const QString kConnectedText = QStringLiteral("Connesso a Internet");
const QString kDisconnectedText = QStringLiteral("Nessuna connessione Internet");

// Both the label and is_connected() use this string; if the markup differed between them, a
// working connection would read as none.
QString connected_label_text()
{
    return QStringLiteral("<font color='green'>%1</font>").arg(kConnectedText);
}

} // namespace

void MainWindow::update_internet_status()
{
    // The check started ahead at start-up, or else one of this window's own.
    std::optional<Connectivity> outcome = take_connectivity_check_ahead();
    if (!outcome) {
        startup_stamp("connectivity_start");
        const std::unique_ptr<ConnectivityProbe> probe = ConnectivityProbes::make();
        outcome = probe ? probe->check() : no_probe();
    }
    const bool connected = outcome->ok();
    const QString status = connected ? kConnectedText : kDisconnectedText;
    connection_status_label->setText(
        connected ? connected_label_text()
                  : QStringLiteral("<font color='red'>%1</font>").arg(status));
    connection_status_label->setAccessibleName(status);
    connection_status_label->setToolTip(status);
    // Why not, for whoever asks the label for more than its status.
    connection_status_label->setAccessibleDescription(
        connected ? QString() : QStringLiteral("Verifica non riuscita: ") + outcome->message());
}

bool MainWindow::is_connected() const
{
    // The label is the one record of the outcome.
    return connection_status_label->text() == connected_label_text();
}
