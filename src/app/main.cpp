#include "command_line.h"
#include "desktop_identity.h"
#include "line_edit_accessibility.h"
#include "main_window.h"
#include "platform/settings.h"
#include "real_services.h"
#include "toolkit_translation.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char *argv[])
{
    // Before anything can start a child process that would inherit them.
    take_keys_from_environment();
    // Answered before the application object exists: no display is needed.
    if (const std::optional<int> status = answer_command_line(argc, argv))
        return *status;
    QApplication app(argc, argv);
    apply_desktop_identity();
    install_toolkit_translation(app);
    install_line_edit_accessibility();
    install_services(real_services());
    // Translation and speech requests go through the desktop's proxy, if any.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    int status = 0;
    {
        MainWindow window;
        window.show();
        window.load_files_when_shown(command_line_files());
        status = app.exec();
    }
    // The window's destructor asked the running jobs to stop and waited for
    // them against one shared deadline. A job still blocked in a system call
    // by then (a resolver, an audio server) was abandoned, not destroyed under
    // its feet; the process then ends at once with the loop's status, skipping
    // the teardown of what that job may still touch.
    return finish_process(status);
}
