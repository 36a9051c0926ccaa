/*
 * Forwards to one single-shot QTimer child and relays its timeout signal, so that calls of start()
 * closer together than the interval end in a single timeout.
 */
#include "properties/bursttimer.h"

#include <QTimer>

BurstTimer::BurstTimer(int intervalMs, QObject *parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &BurstTimer::timeout);
}

BurstTimer::~BurstTimer() = default;

void BurstTimer::start()
{
    m_timer->start();
}

void BurstTimer::stop()
{
    m_timer->stop();
}

bool BurstTimer::isActive() const
{
    return m_timer->isActive();
}
