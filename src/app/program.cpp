#include "program.h"

#include "command_line.h"
#include "connectivity_probe.h"
#include "desktop_identity.h"
#include "line_edit_accessibility.h"
#include "main_window.h"
#include "platform/background_job.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/private_descriptors.h"
#include "platform/process_end.h"
#include "platform/process_exit.h"
#include "platform/running_marker.h"
#include "platform/settings.h"
#include "platform/startup_stamps.h"
#include "real_services.h"
#include "terminal_translation.h"
#include "toolkit_translation.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// What the toolkit says while it looks for a display: held back, since
// without one its English lines are followed by an abort.
QStringList g_toolkit_start_messages;

void on_toolkit_start_message(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("traduttore: non c'è uno schermo su cui aprire la finestra (nessun display "
                   "grafico raggiungibile).\nPer tradurre dal terminale: traduttore --to LINGUA "
                   "TESTO (vedi \"traduttore --help\").\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(2);
    }
    g_toolkit_start_messages.append(qFormatLogMessage(type, context, message));
}

} // namespace

int run_program(int argc, char *argv[], const ProgramHooks &hooks)
{
    startup_stamp("libraries");
    configure_heap();
    // Before anything can start a child process that would inherit them.
    take_keys_from_environment();
    close_descriptors_on_exec();
    // Answered before the application object exists: no display is needed.
    if (const std::optional<int> status = answer_command_line(argc, argv))
        return *status;
    mark_program_running();
    const QtMessageHandler toolkit_handler = qInstallMessageHandler(on_toolkit_start_message);
    QApplication app(argc, argv);
    qInstallMessageHandler(toolkit_handler);
    for (const QString &message : std::exchange(g_toolkit_start_messages, {}))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    startup_stamp("application");
    Services services = real_services();
    if (hooks.adjust_services)
        hooks.adjust_services(services);
    install_services(std::move(services));
    // The window waits for its outcome; meanwhile the toolkit goes on starting.
    start_connectivity_check_ahead();
    apply_desktop_identity();
    startup_stamp("icon");
    install_toolkit_translation(app);
    startup_stamp("translations");
    install_line_edit_accessibility();
    startup_stamp("accessibility");
    int status = 0;
    {
        MainWindow window;
        startup_stamp("window");
        startup_stamps_watch_first_frame(&window);
        window.show();
        startup_stamp("shown");
        window.run_after_first_frame([] {
            apply_window_icon();
            // What building and painting the window freed goes back to the
            // system now: the voices, which hand back again, may take seconds.
            return_freed_heap();
        });
        window.load_files_when_shown(command_line_files());
        if (hooks.on_shown)
            hooks.on_shown(window);
        status = app.exec();
        // The window's destructor asks the jobs still running to stop and
        // waits for them against the one deadline that starts here.
        process_exit::begin_shutdown();
        background::interrupt_all();
    }
    const int left_behind = process_exit::settle();
    if (hooks.on_closed)
        hooks.on_closed(process_exit::abandoned_count() - left_behind, left_behind);
    // The one way out: a job still blocked in a system call by the deadline
    // (a resolver, an audio server, the speech service) was abandoned, not
    // destroyed under its feet; the process then ends at once with the
    // loop's status, skipping the teardown of what that job may still touch.
    // Even that runs every library's own teardown, which on some systems
    // may not end; the window and everything of ours are gone by now.
    end_where_teardown_may_hang(status);
    return process_exit::finish(status);
}
