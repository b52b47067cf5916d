#include "app/main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        MainWindow window;
        window.show();
        status = app.exec();
    }
    return finish_process(status);
}
