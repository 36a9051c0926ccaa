/*
 * Runs the autosave's period on a QTimer that the constructor makes single-shot; its timeout goes
 * through timedOut() to whatever handler is set at that moment.
 */
#include "app/autosave/qtautosavetimer.h"

QtAutosaveTimer::QtAutosaveTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { timedOut(); });
}

void QtAutosaveTimer::start(int milliseconds)
{
    m_timer.start(milliseconds);
}

void QtAutosaveTimer::stop()
{
    m_timer.stop();
}

bool QtAutosaveTimer::isActive() const
{
    return m_timer.isActive();
}

std::unique_ptr<AutosaveTimer> AutosaveTimer::create()
{
    return std::make_unique<QtAutosaveTimer>();
}
