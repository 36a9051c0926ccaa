/*
 * Routes keys typed while the popup is open: they are swallowed during a drag, Escape goes to the
 * base class, and the rest go to the focus widget, whose acceptance of the key decides whether the
 * popup closes.
 */
#include "timeline/audiopopup.h"

#include "timeline/simpletimelineclipwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

AudioPopup::AudioPopup(SimpleTimelineClipWidget *owner)
    : CWindowPopup(0, 0, owner)
    , m_owner(owner)
{
}

AudioPopup::~AudioPopup() = default;

void AudioPopup::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cancel)) {
        if (m_owner)
            m_owner->audioPopupReopenTimer()->start();
        CWindowPopup::keyPressEvent(event);
        return;
    }
    // The popup holds the keyboard while it is open; what the user typed was meant for the editor.
    event->ignore();
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this)
        return;
    // Handling the key may delete the tile and this popup with it, so no member is touched
    // afterwards until this pointer shows the popup still exists.
    QPointer<AudioPopup> alive(this);
    QApplication::sendEvent(focus, event);
    if (!event->isAccepted() || !alive)
        return;
    if (m_owner)
        m_owner->audioPopupReopenTimer()->start();
    hide();
    deleteLater();
}

SimpleTimelineClipWidget *AudioPopup::owner() const
{
    return m_owner;
}
