/*
 * Runs a save callback whenever a timer period ends, unless the activity probe says the moment is
 * bad. Saving, resuming and a changed setting each start a full period, while a timeout during
 * playback or export starts a shorter or fixed retry instead. The suspended and quitting flags are
 * checked again at the timeout, so a timer left running writes nothing.
 */
#include "app/autosave/autosave.h"

Autosave::Autosave(std::function<void()> save, std::function<int()> periodMinutes, std::function<Activity()> activity)
    : m_save(std::move(save))
    , m_periodMinutes(std::move(periodMinutes))
    , m_activity(std::move(activity))
{
    setTimer(AutosaveTimer::create());
}

Autosave::~Autosave() = default;

void Autosave::setTimer(std::unique_ptr<AutosaveTimer> timer)
{
    // Read before the old timer goes; in the constructor there is none yet, so the new one stays
    // stopped.
    const bool wasArmed = isArmed();
    m_timer = std::move(timer);
    m_timer->setTimeoutHandler([this] { onTimeout(); });
    if (wasArmed)
        m_timer->start(periodMs());
}

void Autosave::setBackgroundSave(std::function<void()> save)
{
    m_backgroundSave = std::move(save);
}

void Autosave::setActivityProbe(std::function<Activity()> activity)
{
    m_activity = std::move(activity);
}

int Autosave::periodMs() const
{
    // Asks the setting on every call: 5 minutes give 300000 ms.
    return m_periodMinutes() * 60000;
}

bool Autosave::isArmed() const
{
    return m_timer && m_timer->isActive();
}

void Autosave::saveNow()
{
    if (m_suspended)
        return;
    m_timer->stop();
    m_save();
    // A save that failed is reported by the writer; the next period tries again either way.
    m_timer->start(periodMs());
}

void Autosave::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (suspended)
        m_timer->stop();
    else
        m_timer->start(periodMs());
}

void Autosave::onPeriodChanged()
{
    m_timer->start(periodMs());
}

void Autosave::quit()
{
    m_quitting = true;
    saveNow();
    // saveNow has just started another period, which must not outlive the quit.
    m_timer->stop();
}

void Autosave::quitWithoutSaving()
{
    m_quitting = true;
    m_timer->stop();
}

void Autosave::onTimeout()
{
    if (m_quitting || m_suspended)
        return;
    switch (m_activity()) {
    case Activity::NoPlayer:
        // Nothing restarts the timer here; the next save, resume or setting change does.
        return;
    case Activity::Exporting:
        m_timer->start(ExportingRetryMs);
        return;
    case Activity::Playing:
        m_timer->start(PlayingRetryMs);
        return;
    case Activity::Idle:
        if (!m_backgroundSave) {
            saveNow();
            return;
        }
        m_timer->stop();
        m_backgroundSave();
        m_timer->start(periodMs());
        return;
    }
}
