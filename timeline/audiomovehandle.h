#pragma once

#include "uilib/widgets/cbutton.h"

#include <QPointer>

class HandCursorEventFilter;
class QKeyEvent;
class SimpleTimelineClipWidget;

// The grip at the left end of an audio strip. Dragging it moves the clip along the audio track: every
// move sends the strip's new x in its row ("AudioSilenceDurationHelper" with an int), snapped to the
// picture tiles' step unless Shift, Control or Alt is held, and the end of the drag (release, hide,
// context menu, Escape on the tile) sends one invalid value, which closes the edit. Dragged from the
// copy inside an audio popup, it moves the strip the popup belongs to.
class AudioMoveHandle : public CButton
{
    Q_OBJECT

public:
    explicit AudioMoveHandle(SimpleTimelineClipWidget *tile);
    ~AudioMoveHandle() override;

    void setMoveStep(int pixels) { m_moveStep = pixels; }
    int moveStep() const { return m_moveStep; }
    void setSnapDistance(int pixels) { m_snapDistance = pixels; }
    int snapDistance() const { return m_snapDistance; }
    bool isDragging() const { return m_dragStartX != -1; }

    void endDrag();
    // While dragging, a modifier key pressed or released re-runs the last move at once, so snapping
    // follows the key without the mouse moving; answers whether the key was taken.
    bool forwardModifierKey(QKeyEvent *event);

    // x snapped to the nearest multiple of step when it lies within snap of it.
    static int snapped(int x, int step, int snap);

protected:
    bool event(QEvent *event) override;

private:
    void beginDrag(int globalX);
    void dragTo(int globalX, Qt::KeyboardModifiers modifiers);

    SimpleTimelineClipWidget *m_tile = nullptr;
    // The strip that moves: the handle's own, or the owner of the popup the handle is shown in.
    QPointer<SimpleTimelineClipWidget> m_movedTile;
    HandCursorEventFilter *m_cursor = nullptr;
    int m_dragStartX = -1;
    int m_tileStartX = -1;
    int m_moveStep = 181;
    int m_snapDistance = 6;
};
