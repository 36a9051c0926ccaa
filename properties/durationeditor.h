#pragma once

#include "foundation/time.h"
#include "widgets/timeslider.h"

// A slider over a length of time (fades). The owner sets its range; every change of the time, by the
// user or by setValue, is reported by durationChanged.
class DurationEditor : public TimeSlider
{
    Q_OBJECT

public:
    explicit DurationEditor(QWidget *parent = nullptr);
    ~DurationEditor() override;

    Time value() const { return m_duration; }
    void setValue(const Time &duration);

signals:
    void durationChanged();

private:
    void onTimeValueChanged(Time time);

    Time m_duration = Time(0);
};
