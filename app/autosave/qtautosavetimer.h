#pragma once

#include "app/autosave/autosavetimer.h"

#include <QTimer>

// The autosave's timer on a single-shot QTimer.
class QtAutosaveTimer : public AutosaveTimer
{
public:
    QtAutosaveTimer();

    void start(int milliseconds) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
};
