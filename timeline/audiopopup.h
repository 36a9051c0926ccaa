#pragma once

#include "uilib/popup/cwindowpopup.h"

#include <QPointer>

class SimpleTimelineClipWidget;

// The popup over an audio strip too narrow for its labels: it holds a full-width copy of the strip.
// Keys typed while it is open go to the application's focus widget and close it; Escape closes it;
// either keeps it from opening again for a second. While a handle drag inside it runs, it ignores keys.
class AudioPopup : public CWindowPopup
{
    Q_OBJECT

public:
    AudioPopup(SimpleTimelineClipWidget *owner);
    ~AudioPopup() override;

    SimpleTimelineClipWidget *owner() const;
    bool isDragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<SimpleTimelineClipWidget> m_owner;
    bool m_dragging = false;
};
