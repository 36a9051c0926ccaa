/*
 * Passes taskbar progress on to a launcher entry it creates and deletes itself, flashes windows
 * for attention and hands power-off to logind over the given bus.
 */
#include "app/export/exportdialoghost.h"

#include "app/export/logindpoweroff.h"
#include "uilib/progress/taskbarbutton.h"
#include "uilib/progress/taskbarprogress.h"

#include <QApplication>

ExportDialogHost::ExportDialogHost(const QDBusConnection &systemBus)
    : m_systemBus(systemBus)
    , m_taskbar(new TaskbarProgress(TaskbarButton::applicationUri()))
{
    // Matches the percent that setTaskbarProgress passes on unscaled.
    m_taskbar->setRange(0, 100);
}

ExportDialogHost::~ExportDialogHost()
{
    delete m_taskbar;
}

void ExportDialogHost::setTaskbarProgressVisible(bool visible)
{
    m_taskbar->setVisible(visible);
}

void ExportDialogHost::setTaskbarProgress(int percent)
{
    m_taskbar->setValue(percent);
}

void ExportDialogHost::setTaskbarProgressPaused(bool paused)
{
    m_taskbar->setPaused(paused);
}

void ExportDialogHost::alertIfInactive(const QString &text)
{
    Q_UNUSED(text)
    if (!QApplication::activeWindow()) {
        // With no active window in the application, the visible top-level ones are flagged;
        // duration 0 keeps the alert until the window is activated.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible())
                QApplication::alert(window, 0);
        }
    }
}

bool ExportDialogHost::powerOff()
{
    LogindPowerOff logind(m_systemBus);
    return logind.powerOff();
}
