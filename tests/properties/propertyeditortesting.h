// Shared by the property editor's tests: the burst timer on a manual clock, a list view standing in
// for the library page's, the editor's theme, and the user's gestures on sliders.
#pragma once

#include "properties/bursttimer.h"
#include "properties/irepositoryviews.h"
#include "properties/propertyeditor.h"
#include "tests/support/manualclock.h"
#include "tests/widgets/themetesting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace petest {

// The one-second burst timer on a clock the test moves: it fires when the clock passes its deadline.
class ManualBurstTimer : public BurstTimer
{
public:
    explicit ManualBurstTimer(kvtest::ManualClock &clock)
        : BurstTimer(1000)
        , m_clock(clock)
    {
    }

    void start() override
    {
        m_active = true;
        m_deadlineMs = nowMs() + interval();
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // Moves the clock on; the timer fires once when its deadline is reached.
    void advance(qint64 ms)
    {
        m_clock.advanceMs(ms);
        if (m_active && nowMs() >= m_deadlineMs) {
            m_active = false;
            emit timeout();
        }
    }

private:
    qint64 nowMs() const { return m_clock.time() / tavmedia::Clock::TicksPerMs; }

    kvtest::ManualClock &m_clock;
    bool m_active = false;
    qint64 m_deadlineMs = 0;
};

// The library page's simple list, as the shell registers it: a plain list view.
class ListViews : public IRepositoryViews
{
public:
    ListViews() { IRepositoryViews::setInstance(this); }
    ~ListViews() override { IRepositoryViews::setInstance(nullptr); }

    QAbstractItemView *createView(QWidget *parent) override { return new QListView(parent); }
    void retranslate(QAbstractItemView *) override { ++retranslations; }
    void applyStyle(QAbstractItemView *) override { ++styleApplications; }

    int retranslations = 0;
    int styleApplications = 0;
};

// The insideChanging flags of the editor's reports, in order.
inline std::vector<bool> insideFlags(const QSignalSpy &spy)
{
    std::vector<bool> flags;
    for (const QList<QVariant> &arguments : spy)
        flags.push_back(arguments.at(1).toBool());
    return flags;
}

// Lets the queued clicks and toggles arrive.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// One notch of the mouse wheel over the widget, upwards.
inline void wheelNotch(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

inline void keyStep(QWidget *widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

inline void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The user presses the handle, moves it right in the given pixel steps and lets go.
inline void dragHandle(QWidget *handle, const std::vector<int> &offsets)
{
    const QPoint start(handle->width() / 2, handle->height() / 2);
    sendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    int last = 0;
    for (int dx : offsets) {
        sendMouse(handle, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        last = dx;
    }
    sendMouse(handle, QEvent::MouseButtonRelease, start + QPoint(last, 0), Qt::LeftButton, Qt::NoButton);
}

} // namespace petest
