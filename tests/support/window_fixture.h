#pragma once

#include "app/main_window.h"
#include "app/services.h"

#include <QTest>
#include <memory>

// A shown MainWindow built over the given services; the services are put
// back when the fixture stops, so no test leaks its fakes into the next.
class WindowFixture {
public:
    bool start(Services services)
    {
        m_services = std::make_unique<ScopedServices>(std::move(services));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    void stop()
    {
        m_window.reset();
        m_services.reset();
    }

    // Key clicks need an active window, which modal dialogs take away.
    bool activate()
    {
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    MainWindow *window() const { return m_window.get(); }

    template <typename T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

private:
    std::unique_ptr<ScopedServices> m_services;
    std::unique_ptr<MainWindow> m_window;
};
