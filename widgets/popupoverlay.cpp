/*
 * Shows one line of text beside or over the anchor and takes it away after a delay. showMessage()
 * sets the text, places the overlay, shows it and records a due time; hideWhenDue() checks that
 * time whenever the timer fires. place() computes the geometry afresh from the anchor, margins,
 * alignment and size hint, so whatever changes one of these ends by calling it. The anchor's
 * watcher feeds in moves and hiding.
 */
#include "widgets/popupoverlay.h"

#include "uilib/events/ceventgeom.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/windows/translucentwindowshape.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {

qint64 steadyNowMs()
{
    // Function-local, so overlays using the default clock share one time base that starts near
    // zero at the first reading.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

constexpr int DefaultHideDelayMs = 5000;

} // namespace

class PopupOverlay::Private : public QObject
{
public:
    PopupOverlay *owner = nullptr;
    QPointer<QWidget> anchor;
    // Guarded because the watcher dies with the anchor, which may happen before the destructor
    // here wants to disconnect it.
    QPointer<CEventGeom> anchorWatcher;
    int alignment = 0;
    QMargins placementMargins;
    QTimer hideTimer;
    int hideDelayMs = DefaultHideDelayMs;
    Clock clock = steadyNowMs;
    // When the message on show has had its time; a timer that fires earlier is started again.
    qint64 hideDueMs = 0;
    TranslucentWindowShape *shape = nullptr;
};

PopupOverlay::PopupOverlay(int styleType, QWidget *anchor)
    : CWidgetTextIcon(styleType, QString(), anchor, true)
    , d(std::make_unique<Private>())
{
    d->owner = this;
    d->anchor = anchor;
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without a compositing manager the pill's rounded ends would sit in black corners.
    d->shape = new TranslucentWindowShape(this, [this] { return outline(); });
    hideAnimated();

    d->hideTimer.setSingleShot(true);
    d->hideTimer.setInterval(DefaultHideDelayMs);
    connect(&d->hideTimer, &QTimer::timeout, this, &PopupOverlay::hideWhenDue);

    if (anchor) {
        d->anchorWatcher = new CEventGeom(anchor, CEventGeom::OnScreen);
        connect(d->anchorWatcher, &CEventGeom::visibilityChanged, this, [this](bool visible) {
            if (!visible)
                CWidgetTextIcon::setVisible(false, false);
        });
        connect(d->anchorWatcher, &CEventGeom::screenGeometryChanged, this, &PopupOverlay::place);
    }
    connect(this, &CWidgetBase::hided, &d->hideTimer, &QTimer::stop);
    // Comes last: the theme sets alignment, delay and margins through the setters, which need the
    // private data and timer in place.
    applyStyle();
}

PopupOverlay::~PopupOverlay()
{
    // The watcher is the anchor's child and may outlive the overlay by a moment.
    if (d->anchorWatcher)
        disconnect(d->anchorWatcher, nullptr, this, nullptr);
}

void PopupOverlay::showMessage(const QString &text)
{
    setText(text);
    if (text.isEmpty()) {
        hideAnimated();
    } else {
        place();
        showAnimated();
    }
    // The due time is absolute: shown at 1200 with a delay of 5000, the message is due at 6200. A
    // new message overwrites it, so the delay counts from the latest text.
    d->hideDueMs = d->clock() + d->hideDelayMs;
    d->hideTimer.start(d->hideDelayMs);
}

void PopupOverlay::hideWhenDue()
{
    // A timer that fires at 6190 for a message due at 6200 is started again for the 10 ms left.
    const qint64 left = d->hideDueMs - d->clock();
    if (left > 0) {
        d->hideTimer.start(int(left));
        return;
    }
    hideAnimated();
}

void PopupOverlay::setAlignment(int alignment)
{
    if (d->alignment == alignment)
        return;
    d->alignment = alignment;
    place();
}

int PopupOverlay::alignment() const
{
    return d->alignment;
}

void PopupOverlay::setHideDelay(int ms)
{
    // Setting the interval of a running QTimer restarts its countdown, but hideDueMs stays as it
    // was. A shorter delay therefore cannot cut short the message on show, while a longer one can
    // extend it.
    d->hideDelayMs = ms;
    d->hideTimer.setInterval(ms);
}

int PopupOverlay::hideDelay() const
{
    return d->hideDelayMs;
}

void PopupOverlay::setPlacementMargins(const QMargins &margins)
{
    if (d->placementMargins == margins)
        return;
    d->placementMargins = margins;
    place();
}

QMargins PopupOverlay::placementMargins() const
{
    return d->placementMargins;
}

void PopupOverlay::setClock(Clock clock)
{
    // An empty function brings the default back. A due time already recorded is not converted to
    // the new clock.
    d->clock = clock ? std::move(clock) : Clock(steadyNowMs);
}

QTimer *PopupOverlay::hideTimer() const
{
    return &d->hideTimer;
}

void PopupOverlay::contentChanged(const QVariant &value)
{
    CWidgetTextIcon::contentChanged(value);
    place();
    // The corners may have changed without the size.
    if (d && d->shape)
        d->shape->refresh();
}

QPainterPath PopupOverlay::outline() const
{
    if (!outlinePath().isEmpty())
        return outlinePath();
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(margins()));
    const CornerRadii radii = cornerRadii();
    if (!radii.allEqual())
        return roundedRectPath(box, radii);
    // As the painter draws one radius: no larger than half the box.
    QPainterPath path;
    path.addRoundedRect(box, radii.topLeft, radii.topLeft);
    return path;
}

bool PopupOverlay::event(QEvent *event)
{
    // The base class handles the event first, so that place() asks for the size hint after the
    // layout request was processed.
    const bool result = CWidgetTextIcon::event(event);
    if (event->type() == QEvent::LayoutRequest)
        place();
    return result;
}

void PopupOverlay::place()
{
    if (!d || !d->anchor)
        return;
    // A window is placed on the screen; an overlay inside a window, in its parent.
    QWidget *parent = parentWidget();
    const QRect anchorArea =
        isWindow() || !parent ? globalRect(d->anchor)
                              : QRect(parent->mapFromGlobal(d->anchor->mapToGlobal(QPoint(0, 0))), d->anchor->size());
    // Positive margins shrink the anchor's area, so the overlay keeps that distance from the edges
    // it is aligned to.
    const QRect area = anchorArea - d->placementMargins;
    // Placed at the size the window takes: the theme gives some overlays a minimum height.
    const QSize size = sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
    setGeometry(alignRect(d->alignment, area, size, false));
}
