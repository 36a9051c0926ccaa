/*
 * Measures the playhead's offset and fraction within the scene in the constructor and moves the
 * slider in the destructor, so the edit has to happen while the object lives.
 */
#include "timeline/playheadkeeper.h"

#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelineposslider.h"

#include <QtGlobal>

#include <algorithm>

PlayheadKeeper::PlayheadKeeper(SimpleTimelinePosSlider *slider, SimpleTimelineClipWidget *selectedTile)
    : m_slider(slider)
    , m_tile(selectedTile)
{
    if (!m_slider || !m_tile)
        return;
    m_offset = m_slider->value() - m_tile->clipPos();
    const Time duration = m_tile->clipDuration();
    m_active = Time(0) <= m_offset && m_offset <= duration && duration > Time(0);
    m_speed = m_tile->speed();
    m_ratio = duration.ticks() > 0 ? double(m_offset.ticks()) / double(duration.ticks()) : 0.0;
}

PlayheadKeeper::~PlayheadKeeper()
{
    if (!m_slider || !m_tile || !m_active)
        return;
    const Time pos = m_tile->clipPos();
    const Time lo = m_tile->visibleStart() - pos;
    const Time hi = m_tile->visibleEnd() - pos;
    // With the playhead 1 s into a 4 s scene the fraction is 0.25; if a speed change leaves the
    // scene 2 s long, the playhead goes to 0.5 s.
    const Time candidate =
        qFuzzyCompare(m_tile->speed(), m_speed) ? m_offset : Time(qRound64(m_tile->clipDuration().ticks() * m_ratio));
    const Time offset = std::max(lo, std::min(hi, candidate));
    m_slider->setValue(pos + offset);
}
