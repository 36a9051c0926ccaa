#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ProgressDialog;
class QTimer;

// The count of fifteen seconds before the computer is powered off after an export, shown on the
// program's progress window: its title counts down, its cancel button stops the count. The sixteenth
// tick asks the system to power off; a refusal ends the count as a cancel does. GUI thread only.
class ShutdownCountdown : public QObject
{
    Q_OBJECT

public:
    static constexpr int Seconds = 15;

    // powerOff asks the system and tells whether it accepted.
    ShutdownCountdown(ProgressDialog *window, std::function<bool()> powerOff, QObject *parent = nullptr);
    ~ShutdownCountdown() override;

    // Shows the window at 15 and starts the one-second timer.
    void start();
    // One second passed (the timer calls it; tests call it directly).
    void tick();
    bool isRunning() const;
    // The window's title for the seconds left.
    static QString titleFor(int secondsLeft);

Q_SIGNALS:
    // The user cancelled, or the system refused to power off: the window is closed again.
    void stopped();
    // The system accepted the power-off.
    void poweredOff();

private:
    void cancel();
    void restoreWindow();

    QPointer<ProgressDialog> m_window;
    std::function<bool()> m_powerOff;
    QTimer *m_timer = nullptr;
    int m_minimumWidth = 0;
    QMetaObject::Connection m_cancelConnection;
};
