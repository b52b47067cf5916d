#include "main_window.h"
#include "real_services.h"
#include "toolkit_translation.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    install_toolkit_translation(app);
    install_services(real_services());
    // Translation and speech requests go through the desktop's proxy, if any.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    int status = 0;
    {
        MainWindow window;
        window.show();
        status = app.exec();
    }
    return finish_process(status);
}
