/*
 * Turns a range, a value and a visible flag into a D-Bus signal for the launcher. The setters that
 * affect the display store their change and call publish(), which compares the result with what it
 * last recorded.
 */
#include "uilib/progress/taskbarprogress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

namespace {
const char kInterface[] = "com.canonical.Unity.LauncherEntry";
}

TaskbarProgress::TaskbarProgress(const QString &appUri, QObject *parent)
    : QObject(parent)
    , m_appUri(appUri)
{
}

TaskbarProgress::~TaskbarProgress()
{
    // A launcher keeps showing the last state it heard; leave it clean.
    if (m_visible) {
        // Cleared first, since publish() reads the flag and has to announce a hidden bar.
        m_visible = false;
        publish();
    }
}

QString TaskbarProgress::objectPathFor(const QString &appUri)
{
    // The URI holds characters a D-Bus object path does not allow, such as ':' and '.', so its
    // hash stands in for it.
    return QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(qHash(appUri));
}

double TaskbarProgress::fraction() const
{
    if (m_maximum <= m_minimum)
        return 0.0;
    // A value outside the range counts as its nearest end: in 0..100, -1 gives 0.0 and 130 gives
    // 1.0.
    const double clamped = std::clamp(m_value, m_minimum, m_maximum);
    return (clamped - m_minimum) / double(m_maximum - m_minimum);
}

void TaskbarProgress::setRange(int minimum, int maximum)
{
    // A reversed range collapses to an empty one: 10..5 becomes 10..10, with fraction 0.
    maximum = std::max(minimum, maximum);
    if (minimum == m_minimum && maximum == m_maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    publish();
}

void TaskbarProgress::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    publish();
}

void TaskbarProgress::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    publish();
}

void TaskbarProgress::setPaused(bool paused)
{
    // The launcher protocol has no paused look; the bar stays where it stopped.
    m_paused = paused;
}

void TaskbarProgress::publish()
{
    // A launcher redraws on every update: what it already shows is not sent again.
    const double shown = fraction();
    // Moving from 120 to 130 in 0..100 keeps the fraction at 1.0 and sends nothing. The first call
    // passes whatever the values are.
    if (m_published && m_publishedVisible == m_visible && m_publishedFraction == shown)
        return;
    m_published = true;
    m_publishedVisible = m_visible;
    m_publishedFraction = shown;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(objectPathFor(m_appUri), QLatin1String(kInterface), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), shown);
    properties.insert(QStringLiteral("progress-visible"), m_visible);
    update << m_appUri << properties;
    bus.send(update);
}
