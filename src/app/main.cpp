#include "app/main_window.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        MainWindow window;
        window.show();
        status = app.exec();
    }
    if (abandoned_job_count() > 0) {
        // A job is still blocked in a system call: end without tearing down
        // what it may still touch.
        std::fflush(stdout);
        std::_Exit(status);
    }
    return status;
}
