/*
 * Mirrors the slider's time in m_duration and reports changes as durationChanged; setValue stores
 * the length before moving the slider, so a listener calling value() already reads the new one.
 */
#include "properties/durationeditor.h"

namespace {

constexpr int kSliderStyle = 37;

} // namespace

DurationEditor::DurationEditor(QWidget *parent)
    : TimeSlider(kSliderStyle, parent)
{
    connect(this, &TimeSlider::timeValueChanged, this, &DurationEditor::onTimeValueChanged);
    TimeSlider::setValue(Time(0));
}

DurationEditor::~DurationEditor() = default;

void DurationEditor::setValue(const Time &duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    TimeSlider::setValue(duration);
}

void DurationEditor::onTimeValueChanged(Time time)
{
    m_duration = time;
    emit durationChanged();
}
