#include "uilib/app/notannoyingmessagetimer.h"

#include <QApplication>
#include <QWidget>

NotAnnoyingMessageTimer::NotAnnoyingMessageTimer(const QString &label, int intervalMs, std::function<void()> callback,
                                                 MainWindowQuery mainWindow, QObject *parent)
    : QObject(parent)
    , m_label(label)
    , m_callback(std::move(callback))
    , m_mainWindow(std::move(mainWindow))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &NotAnnoyingMessageTimer::check);
}

NotAnnoyingMessageTimer::~NotAnnoyingMessageTimer() = default;

void NotAnnoyingMessageTimer::start()
{
    m_timer.start();
}

bool NotAnnoyingMessageTimer::isQuietMoment(QWidget *mainWindow)
{
    // Whether the window manager is moving or resizing the window is not known to Qt on Linux; the
    // notice may then appear during such a drag, which interrupts nothing.
    return mainWindow && mainWindow->isActiveWindow() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget();
}

void NotAnnoyingMessageTimer::check()
{
    if (!isQuietMoment(m_mainWindow ? m_mainWindow() : nullptr)) {
        ++m_retries;
        emit postponed();
        m_timer.start();
        return;
    }
    deleteLater();
    if (m_callback)
        m_callback();
}
