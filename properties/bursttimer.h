#pragma once

#include <QObject>

class QTimer;

// The single-shot timer that ends a burst of wheel or arrow-key steps on a property slider a second
// after the last step. Its three operations are virtual so that a test can run it on a clock of its
// own. GUI thread only.
class BurstTimer : public QObject
{
    Q_OBJECT

public:
    explicit BurstTimer(int intervalMs, QObject *parent = nullptr);
    ~BurstTimer() override;

    int interval() const { return m_intervalMs; }

    // Starts the interval anew, also while it runs.
    virtual void start();
    virtual void stop();
    virtual bool isActive() const;

signals:
    void timeout();

private:
    int m_intervalMs = 0;
    QTimer *m_timer = nullptr;
};
