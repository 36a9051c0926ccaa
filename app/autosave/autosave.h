#pragma once

#include "app/autosave/autosavetimer.h"

#include <functional>
#include <memory>

// When the current project is written on its own: a period after every save or document switch (the
// "autosaveInterval" setting in minutes), postponed by 30 s while the preview plays and by 5 min while
// an export runs, never while suspended (a switch, an export, a package export) and once more when the
// program quits, after which nothing fires. A period's end writes in the background; the other saves
// (saveNow, the quit's) are over when they return. GUI thread only.
class Autosave
{
public:
    // What is going on when a period ends.
    enum class Activity { NoPlayer, Idle, Playing, Exporting };

    static constexpr int PlayingRetryMs = 30000;
    static constexpr int ExportingRetryMs = 300000;

    // save writes the current project (and reports a failure itself); periodMinutes reads the
    // setting; activity answers what the program is doing.
    Autosave(std::function<void()> save, std::function<int()> periodMinutes, std::function<Activity()> activity);
    ~Autosave();

    // What a period's end does instead of save: a write that leaves the interface free (the editor
    // writes on a worker). Without one the period's end saves as saveNow does.
    void setBackgroundSave(std::function<void()> save);
    void setTimer(std::unique_ptr<AutosaveTimer> timer);
    void setActivityProbe(std::function<Activity()> activity);

    // The period in milliseconds: the setting's minutes x 60000.
    int periodMs() const;
    bool isSuspended() const { return m_suspended; }
    bool isQuitting() const { return m_quitting; }
    bool isArmed() const;

    // Saves now unless suspended, and starts a full period.
    void saveNow();
    // Suspending stops the timer; resuming starts a full period.
    void setSuspended(bool suspended);
    // The setting changed: a full period of the new length (also while suspended: the timeout then
    // does nothing).
    void onPeriodChanged();
    // The program quits: one last save, and no period any more.
    void quit();
    // The program quits without that save (the user chose to lose the changes).
    void quitWithoutSaving();

private:
    void onTimeout();

    std::function<void()> m_save;
    std::function<void()> m_backgroundSave;
    std::function<int()> m_periodMinutes;
    std::function<Activity()> m_activity;
    std::unique_ptr<AutosaveTimer> m_timer;
    bool m_suspended = false;
    bool m_quitting = false;
};
