/*
 * Turns a drag on the handle into position requests for an audio tile. event() passes mouse input
 * on to the drag methods: a press stores the starting x of tile and pointer, a move emits the new
 * position, snapped unless a modifier is held, and the end emits the same key with an empty value.
 * The starting positions go back to -1 when the drag ends.
 */
#include "timeline/audiomovehandle.h"

#include "timeline/audiopopup.h"
#include "timeline/simpletimelineclipwidget.h"
#include "widgets/handcursoreventfilter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>

namespace {

constexpr int kHandleStyle = 12;
const QString kSilenceHelper = QStringLiteral("AudioSilenceDurationHelper");

} // namespace

AudioMoveHandle::AudioMoveHandle(SimpleTimelineClipWidget *tile)
    : CButton(kHandleStyle, QStringLiteral(":/svg/audio-move.svg"), tile)
    , m_tile(tile)
{
    setAttribute(Qt::WA_Hover);
    setHoldPressed(true);
    m_cursor = new HandCursorEventFilter(this);
}

AudioMoveHandle::~AudioMoveHandle() = default;

int AudioMoveHandle::snapped(int x, int step, int snap)
{
    if (step <= 0)
        return x;
    // The remainder keeps the sign of x, as the strip may be dragged left of the row's start.
    const int r = x % step;
    // With step 100 and snap 10, 205 and 195 both give 200, 150 stays, and -5 gives 0.
    if (std::abs(r) < snap)
        return x - r;
    if (step - r < snap)
        return x - r + step;
    return x;
}

bool AudioMoveHandle::event(QEvent *event)
{
    const bool result = CButton::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton)
            beginDrag(mouse->globalPos().x());
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (isDragging())
            dragTo(mouse->globalPos().x(), mouse->modifiers());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            endDrag();
        break;
    // A handle that is hidden or gets a context menu in mid-drag may see no release, so the drag
    // is closed here as well.
    case QEvent::Hide:
    case QEvent::ContextMenu:
        endDrag();
        break;
    default:
        break;
    }
    return result;
}

void AudioMoveHandle::beginDrag(int globalX)
{
    SimpleTimelineClipWidget *moved = m_tile;
    // Inside a popup the owner's x is the base of the drag, while the requests still go out
    // through m_tile.
    if (auto *popup = qobject_cast<AudioPopup *>(window())) {
        if (popup->owner())
            moved = popup->owner();
        popup->setDragging(true);
    }
    m_movedTile = moved;
    const int rowMargin = moved->parentWidget() ? moved->parentWidget()->contentsMargins().left() : 0;
    m_tileStartX = moved->x() - rowMargin;
    m_dragStartX = globalX;
    m_cursor->setActive(true);
    if (!m_tile->isChecked())
        emit m_tile->clicked();
}

void AudioMoveHandle::dragTo(int globalX, Qt::KeyboardModifiers modifiers)
{
    // Tile at 120, press at 500, pointer now at 530: x is 150 before snapping.
    int x = globalX + m_tileStartX - m_dragStartX;
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        x = snapped(x, m_moveStep, m_snapDistance);
    emit m_tile->changeClipPropertyRequest(m_tile->clipUuid(), kSilenceHelper, x);
}

void AudioMoveHandle::endDrag()
{
    // Several events can lead here for one drag; the guard keeps the closing request to one.
    if (!isDragging())
        return;
    m_dragStartX = -1;
    m_tileStartX = -1;
    if (auto *popup = qobject_cast<AudioPopup *>(window()))
        popup->setDragging(false);
    m_cursor->setActive(false);
    emit m_tile->changeClipPropertyRequest(m_tile->clipUuid(), kSilenceHelper, QVariant());
}

bool AudioMoveHandle::forwardModifierKey(QKeyEvent *event)
{
    if (!isDragging())
        return false;
    const int key = event->key();
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt)
        return false;
    const QPoint global = QCursor::pos();
    // A modifier changes the snapping without any pointer movement, so a move at the current
    // cursor position with the key event's modifiers makes event() recompute x at once.
    QMouseEvent move(QEvent::MouseMove, mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                     event->modifiers());
    QCoreApplication::sendEvent(this, &move);
    return true;
}
