#pragma once

#include "foundation/time.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"

#include <QPair>

class HandCursorEventFilter;

// The editor's horizontal slider over Time values, one step per millisecond, on the library's
// integer slider with its trim handles. Times the program sets are usually finer than a step: the
// slider keeps them exactly and hands them out until the slider changes on its own (a drag, a key, a
// click, a clamp), when the whole step takes their place. It writes the trim times on the trim
// handles, adds a handle that drags the whole trim range, paints the groove with marks while
// trimming, and takes and restores its whole state as one record that signals only what changed.
// GUI thread only.
class TimeSlider : public CSlider
{
    Q_OBJECT

public:
    // The whole state of the slider, compared field by field (times by their ticks).
    struct State
    {
        Time minimum;
        Time maximum;
        Time value;
        Time lowerTrim;
        Time upperTrim;
        // 0 means unlimited.
        Time maximumTrimDistance;
        bool trimEnabled = false;
        bool trimHandlesDisabled = false;
        bool moveRangeVisible = false;
        bool valueOutsideTrimAllowed = false;

        bool operator==(const State &other) const;
        bool operator!=(const State &other) const { return !(*this == other); }
    };

    // The handle between the trim handles that moves both at once.
    class MoveRangeButton : public CButton
    {
    public:
        explicit MoveRangeButton(TimeSlider *slider);

        bool isDragging() const { return m_pressX != -1; }

    protected:
        bool event(QEvent *event) override;

    private:
        TimeSlider *m_slider = nullptr;
        int m_pressX = -1;
        HandCursorEventFilter *m_handCursor = nullptr;
    };

    explicit TimeSlider(int styleType, QWidget *parent = nullptr, bool skipStyle = false);
    ~TimeSlider() override;

    // Ticks per step; the slider counts milliseconds.
    qint64 ticksPerStep() const { return m_ticksPerStep; }
    // The step of a time, truncated towards zero, and the time of a step.
    int timeToSteps(const Time &time) const;
    Time stepsToTime(int steps) const;

    // The exact time last set while the slider has not moved on its own, else the handle's step.
    Time value() const;
    Time minimum() const;
    Time maximum() const;
    // The smallest and largest value the main handle may take (inside the trims while trimming).
    Time mappedMinimum() const;
    Time mappedMaximum() const;
    QPair<Time, Time> trimRange();
    State state();

    // Emits timeValueChanged with the exact time when the step changes.
    void setValue(const Time &time);
    void setValueSilently(const Time &time);
    void setRange(const Time &minimum, const Time &maximum);
    void setSingleStep(const Time &step);
    void setPageStep(const Time &step);
    void setMinimumTrimDistance(const Time &distance);
    // Applies a whole state in one batch: afterwards each signal that differs is emitted once, with
    // the exact times. Callers skip it when the state equals the current one.
    void setState(const State &state);

    MoveRangeButton *moveRangeButton() const { return m_moveRangeButton; }

    void drawGroove(CPaintContext &context, const QRectF &groove, const QColor &grooveColor, const QRectF &fill,
                    const QColor &fillColor) override;

signals:
    void timeSliderPressed(Time value);
    void timeSliderMoved(Time value);
    void timeSliderReleased(Time value);
    void timeValueChanged(Time value);
    void timeLowerTrimMoved(Time value);
    void timeLowerTrimChanged(Time val);
    void timeUpperTrimMoved(Time value);
    void timeUpperTrimChanged(Time value);
    void moveRangePressed(Time value);
    void moveRangeMoved(Time value);
    void moveRangeReleased(Time value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class MoveRangeButton;

    void connectBaseSignals();
    void onValueChanged(int steps);
    void onLowerTrimChanged(int steps);
    void onUpperTrimChanged(int steps);
    void updateLowerTrimText(const Time &time);
    void updateUpperTrimText(const Time &time);
    void placeMoveRangeButton();
    void beginMoveRange();
    void dragMoveRange(int dx);
    void endMoveRange();

    const qint64 m_ticksPerStep = Time::TicksPerMsec;
    bool m_settingValue = false;
    Time m_exactValue = Time::invalid();
    bool m_settingLowerTrim = false;
    Time m_exactLowerTrim = Time::invalid();
    bool m_settingUpperTrim = false;
    Time m_exactUpperTrim = Time::invalid();
    bool m_settingRange = false;
    Time m_exactMinimum = Time::invalid();
    Time m_exactMaximum = Time::invalid();
    bool m_moveRangeVisible = false;
    MoveRangeButton *m_moveRangeButton = nullptr;
    QPair<Time, Time> m_pressTrimRange = {Time(0), Time(0)};
    int m_pressButtonX = -1;
};
