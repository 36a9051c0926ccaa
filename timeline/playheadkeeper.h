#pragma once

#include "foundation/time.h"

#include <QPointer>

class SimpleTimelineClipWidget;
class SimpleTimelinePosSlider;

// Keeps the playhead inside the selected scene across one edit of its length. Made on the stack
// around the edit: it notes where in the scene the playhead stands, and when it goes it puts the
// playhead back at the same offset, or at the same fraction of the scene when the scene's speed
// changed, clamped to the part of the scene that shows. A playhead outside the scene is left alone.
// GUI thread only.
class PlayheadKeeper
{
public:
    PlayheadKeeper(SimpleTimelinePosSlider *slider, SimpleTimelineClipWidget *selectedTile);
    ~PlayheadKeeper();
    PlayheadKeeper(const PlayheadKeeper &) = delete;
    PlayheadKeeper &operator=(const PlayheadKeeper &) = delete;

    bool isActive() const { return m_active; }

private:
    QPointer<SimpleTimelinePosSlider> m_slider;
    QPointer<SimpleTimelineClipWidget> m_tile;
    bool m_active = false;
    Time m_offset;
    double m_speed = 1.0;
    double m_ratio = 0.0;
};
