/*
 * Drives a Qt progress bar through its states and copies its value, as a percentage, to a launcher
 * entry while that mirror is enabled. Changes of state and of value both end in
 * updateTaskbarValue(), which picks what to show from the stored state.
 */
#include "uilib/progress/cprogressbar.h"

#include "uilib/progress/taskbarbutton.h"
#include "uilib/progress/taskbarprogress.h"
#include "uilib/style/cpalette.h"

#include <QPointer>
#include <QWindow>

#include <cmath>

class CProgressBar::Private
{
public:
    CProgressBar *q = nullptr;
    State state = Normal;
    int savedMinimum = 0;
    int savedMaximum = 100;
    int savedValue = -1;
    // Both turn null when their object is deleted, which is how isTaskbarProgressEnabled() notices
    // that the mirror is gone.
    QPointer<TaskbarButton> button;
    QPointer<TaskbarProgress> progress;
    QMetaObject::Connection valueConnection;
};

CProgressBar::CProgressBar(int styleType, QWidget *parent, bool skipStyle)
    : QProgressBar(parent)
    , CDrawable(styleType)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->savedMinimum = minimum();
    d->savedMaximum = maximum();
    d->savedValue = value();
    setAlignment(Qt::AlignCenter);
    if (!skipStyle)
        applyStyle();
}

CProgressBar::~CProgressBar()
{
    setTaskbarProgressEnabled(false);
}

void CProgressBar::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyProgressBar(this, styleType());
}

CProgressBar::State CProgressBar::state() const
{
    return d->state;
}

void CProgressBar::setState(State state)
{
    if (state == d->state)
        return;
    switch (state) {
    case Normal:
        if (d->state == Indeterminate) {
            setRange(d->savedMinimum, d->savedMaximum);
            setValue(d->savedValue);
        }
        break;
    case Indeterminate:
        // Read before setRange(0, 0), which resets a value outside the new range: a bar at 50 of
        // 0..200 would otherwise have no 50 left to return to.
        d->savedMinimum = minimum();
        d->savedMaximum = maximum();
        d->savedValue = value();
        setRange(0, 0);
        break;
    case Paused:
        if (d->progress)
            d->progress->setPaused(true);
        break;
    default:
        // A value outside the enum is only stored; the bar and its mirror stay as they are.
        d->state = state;
        return;
    }
    if ((state == Normal || state == Indeterminate) && d->progress)
        d->progress->resume();
    // Must precede the update, which reads it. A valueChanged raised by the switch above still saw
    // the old state, so this last call sets the mirror right.
    d->state = state;
    updateTaskbarValue();
}

bool CProgressBar::isTaskbarProgressEnabled() const
{
    return d->button && d->progress;
}

TaskbarButton *CProgressBar::taskbarButton() const
{
    return d->button;
}

TaskbarProgress *CProgressBar::taskbarProgress() const
{
    return d->progress;
}

void CProgressBar::setTaskbarProgressEnabled(bool enabled)
{
    if (enabled == isTaskbarProgressEnabled())
        return;
    if (!enabled) {
        disconnect(d->valueConnection);
        if (d->progress) {
            d->progress->hide();
            delete d->progress.data();
        }
        delete d->button.data();
        return;
    }
    QWidget *outer = window();
    // A dialog's window has a parent of its own, so the climb goes on to the outermost window.
    while (outer->parentWidget())
        outer = outer->parentWidget()->window();
    QWindow *handle = outer->windowHandle();
    // A window has no handle until its native window is created; enabling before that does nothing
    // and has to be repeated later.
    if (!handle)
        return;
    // A half-made mirror from an earlier attempt is replaced, never doubled.
    delete d->button.data();
    d->button = new TaskbarButton(this);
    d->button->setWindow(handle);
    d->progress = d->button->progress();
    d->progress->setRange(0, 100);
    d->progress->show();
    updateTaskbarValue();
    d->progress->setPaused(d->state == Paused);
    d->valueConnection = connect(this, &QProgressBar::valueChanged, this, &CProgressBar::updateTaskbarValue);
}

void CProgressBar::updateTaskbarValue()
{
    if (!d->progress)
        return;
    if (d->state == Indeterminate) {
        d->progress->setRange(0, 0);
        d->progress->setValue(0);
        return;
    }
    d->progress->setRange(0, 100);
    const int span = maximum() - minimum();
    if (span == 0)
        return;
    const double percent = 100.0 * (value() - minimum()) / span;
    // Rounds to the nearest whole percent: 70 in 20..220 gives 25, and 1 in 0..8 gives 12.5, shown
    // as 13.
    d->progress->setValue(int(std::floor(percent + 0.5)));
}
