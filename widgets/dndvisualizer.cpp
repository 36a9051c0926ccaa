/*
 * Turns drag calls into the state of two widgets, the drag icon and the drop indicator, and
 * animates them through three properties of the visualizer itself. setDragParams() stores the
 * parameters, shows the picture at its start scale, begins the shrink and follows the pointer;
 * resetDragParams() hides the icon and stops following. Animated values arrive through the
 * property setters, which pass them on to the widgets. Widgets and animator sit in guarded
 * pointers that are null before a main window exists, so methods test for null first.
 */
#include "widgets/dndvisualizer.h"

#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "uilib/events/ceventmouse.h"
#include "uilib/style/cpalette.h"
#include "widgets/dragicon.h"
#include "widgets/dropindicator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int kHighlightAnimation = 1002;
constexpr int kShadeAnimation = 1003;
constexpr int kScaleAnimation = 1004;
constexpr int kAudioAnchor = 1024;
constexpr int kPictureAnchor = 1025;
constexpr int kIconCornerRadius = 1005;

// These match the Q_PROPERTY names in the header; a property renamed there has to be renamed here
// too.
const char *const kHighlight = "indicatorHighlight";
const char *const kShade = "iconShade";
const char *const kScale = "iconScale";

// An invalid or non-numeric variant gives the fallback, so a theme without a start or end value
// still yields a usable number.
double valueOr(const QVariant &value, double fallback)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    return ok ? v : fallback;
}
} // namespace

// Owns the widgets' guards and follows the pointer while a drag runs. The platform's drag loop puts
// its own application filter in front of every other and swallows the mouse moves; this object puts
// itself in front again from inside the loop (a zero-time call runs there) and on every drag event it
// sees, so it keeps seeing the moves and lets them through.
class DndVisualizer::Private : public QObject
{
public:
    explicit Private(DndVisualizer *owner)
        : q(owner)
    {
    }

    void createWidgets(QWidget *mainWindow)
    {
        // A live icon means the widgets are already made. It is a child of the main window and its
        // guard clears with that window, which lets a later window get a new set.
        if (!mainWindow || icon)
            return;
        indicator = new DropIndicator(mainWindow);
        icon = new DragIcon(mainWindow);
        animator = new CAnimateionProp(q);
        // Comes after the animator is made, because updateStyle() returns at once without one.
        q->updateStyle();
    }

    void startFollowing()
    {
        // A drag whose parameters are set several times keeps its one listener.
        if (!mouse) {
            mouse = new CEventMouse(q);
            QObject::connect(mouse.data(), &CEventMouse::mouseMoved, q, [this] { placeIcon(); });
        }
        watchInFront();
        // The call may run after the drag has ended; stopFollowing() has then cleared the guard,
        // and the filter must not be installed again.
        QTimer::singleShot(0, this, [this] {
            if (mouse)
                watchInFront();
        });
    }

    void stopFollowing()
    {
        // Deleting clears the guard, which also makes isFollowingMouse() false and disarms a
        // pending zero-time call.
        delete mouse.data();
        // The application object may already be gone when the visualizer is destroyed during
        // shutdown.
        if (qApp)
            qApp->removeEventFilter(this);
    }

    void watchInFront()
    {
        if (qApp)
            qApp->installEventFilter(this); // moves this filter to the front when already installed
    }

    void placeIcon()
    {
        if (icon && icon->isVisible())
            icon->placeAtCursor();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            placeIcon();
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Installing on every drag event regains the front place if another filter was put
            // before this one meanwhile.
            watchInFront();
            placeIcon();
            break;
        default:
            break;
        }
        // Nothing is consumed: the drag loop and the widgets must still get these events.
        return false;
    }

    DndVisualizer *q;
    QPointer<DropIndicator> indicator;
    QPointer<DragIcon> icon;
    QPointer<CEventMouse> mouse;
    QPointer<CAnimateionProp> animator;
    DragParams params;
    bool iconEnabled = false;
};

DndVisualizer::DndVisualizer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    qRegisterMetaType<DragParams>();
    CSystemTools &tools = CSystemTools::instance();
    if (QWidget *mainWindow = tools.mainWindow())
        d->createWidgets(mainWindow);
    // A main window made later (after the first one has gone) gets widgets of its own.
    connect(&tools, &CSystemTools::mainWindowCreated, this,
            [this](CWindow *) { d->createWidgets(CSystemTools::instance().mainWindow()); });
}

DndVisualizer::~DndVisualizer()
{
    d->stopFollowing();
}

DndVisualizer *DndVisualizer::instance()
{
    // A guard rather than a plain pointer: the system tools own the visualizer and delete it with
    // themselves, after which this must not dangle.
    static QPointer<DndVisualizer> visualizer;
    if (!visualizer)
        visualizer = new DndVisualizer(&CSystemTools::instance());
    return visualizer;
}

void DndVisualizer::updateStyle()
{
    Cpalette *palette = Cpalette::current();
    if (!palette || !d->animator)
        return;
    const AnimationParams scale = palette->animationParams(kScaleAnimation);
    const AnimationParams shade = palette->animationParams(kShadeAnimation);
    d->animator->setAnimation(this, kHighlight, palette->animationParams(kHighlightAnimation));
    d->animator->setAnimation(this, kShade, shade);
    d->animator->setAnimation(this, kScale, scale);
    if (d->indicator)
        d->indicator->updateStyle();
    if (d->icon) {
        d->icon->setFrameColor(palette->color(0));
        d->icon->setShadeColor(QColor(0, 0, 0, 127));
        d->icon->setCornerRadius(palette->metric(kIconCornerRadius));
        // Without theme values the icon shrinks from full size to 0.7. DragIcon needs the same
        // range as the animation to work out how far the shrink has come.
        d->icon->setScaleRange(valueOr(scale.startValue, 1.0), valueOr(scale.endValue, 0.7));
        // A drag starts refused until a target says otherwise.
        d->animator->setPos(kShade, CAnimateionProp::End, false);
        d->icon->setShade(valueOr(shade.endValue, 1.0));
    }
}

void DndVisualizer::setDragParams(const DragParams &params)
{
    if (!d->icon)
        return;
    // The comparison ignores the pixmap, so a new picture alone sends no signal; it is stored
    // separately below.
    if (params != d->params) {
        d->params = params;
        Q_EMIT dragParamsChanged(DragParams(params));
    }
    d->params.pixmap = params.pixmap;
    // Parameters without a picture are kept and announced, but the icon is left as it is and no
    // following starts.
    if (params.pixmap.isNull())
        return;
    // Back to the start scale at once, before the picture is placed, so that each drag shrinks
    // anew from the size it was grabbed at.
    d->animator->setPos(kScale, CAnimateionProp::Start, false);
    Cpalette *palette = Cpalette::current();
    d->icon->setPicture(params.pixmap, params.margins, params.hotSpot);
    d->icon->setVerticalAnchor(palette ? palette->metric(params.audio ? kAudioAnchor : kPictureAnchor)
                                       : (params.audio ? 2 : 16));
    // Placed before it is shown, so the icon does not flash up where the last drag left it.
    d->icon->placeAtCursor();
    d->icon->update();
    if (!d->icon->isVisible())
        d->icon->show();
    d->icon->raise();
    d->animator->setPos(kScale, CAnimateionProp::End, true);
    d->startFollowing();
}

// Repeated resets are harmless: once the parameters are at their defaults no further signal is
// sent.
void DndVisualizer::resetDragParams()
{
    if (d->params != DragParams()) {
        d->params = DragParams();
        Q_EMIT dragParamsChanged(d->params);
    }
    // Parameters that differ from the defaults only by their pixmap count as equal above, so the
    // picture is dropped here in any case.
    d->params.pixmap = QPixmap();
    if (d->icon && d->icon->isVisible())
        d->icon->hide();
    d->stopFollowing();
}

DragParams DndVisualizer::dragParams() const
{
    return d->params;
}

void DndVisualizer::setDragIconEnabled(bool enabled)
{
    if (!d->icon || d->iconEnabled == enabled)
        return;
    d->iconEnabled = enabled;
    // Enabled goes to the start of the shade animation, refused to its end. A hidden icon jumps
    // there, so that it does not appear halfway through a fade.
    d->animator->setPos(kShade, enabled ? CAnimateionProp::Start : CAnimateionProp::End, d->icon->isVisible());
    Q_EMIT dragIconEnabledChanged(enabled);
}

bool DndVisualizer::isDragIconEnabled() const
{
    return d->iconEnabled;
}

void DndVisualizer::setDropIndicatorParams(const DropIndicatorParams &params)
{
    if (!d->indicator)
        return;
    d->indicator->setParams(params);
    // An indicator left highlighted by an earlier drag must start unlit: the animator's position
    // and the value itself both go back.
    d->animator->setPos(kHighlight, CAnimateionProp::Start, false);
    setIndicatorHighlight(0.0);
    d->indicator->raise();
    d->indicator->showAnimated();
}

void DndVisualizer::hideDropIndicator()
{
    if (d->indicator)
        d->indicator->hideAnimated();
}

bool DndVisualizer::isDropIndicatorVisible() const
{
    return d->indicator && d->indicator->isVisible();
}

// A hidden indicator contains no point, even though it still holds its last rectangle.
bool DndVisualizer::dropIndicatorContains(const QPoint &point) const
{
    return isDropIndicatorVisible() && d->indicator->params().rect.contains(point);
}

void DndVisualizer::setIndicatorHighlighted(bool highlighted)
{
    if (!d->indicator)
        return;
    const CAnimateionProp::Pos target = highlighted ? CAnimateionProp::End : CAnimateionProp::Start;
    // Drag moves may repeat the same state many times; comparing the target position keeps them
    // from restarting the animation.
    if (d->animator->pos(kHighlight) != target)
        d->animator->setPos(kHighlight, target, d->indicator->isVisible());
}

double DndVisualizer::indicatorHighlight() const
{
    return d->indicator ? d->indicator->highlight() : 0.0;
}

void DndVisualizer::setIndicatorHighlight(double value)
{
    if (d->indicator && !qFuzzyCompare(d->indicator->highlight(), value))
        d->indicator->setHighlight(value);
}

double DndVisualizer::iconShade() const
{
    return d->icon ? d->icon->shade() : 1.0;
}

void DndVisualizer::setIconShade(double value)
{
    if (d->icon && !qFuzzyCompare(d->icon->shade(), value))
        d->icon->setShade(value);
}

double DndVisualizer::iconScale() const
{
    return d->icon ? d->icon->scale() : 0.0;
}

// DragIcon::setScale() only stores the number, so the window is resized and moved here. Both go
// together because the point held under the cursor shifts with the scale.
void DndVisualizer::setIconScale(double value)
{
    if (!d->icon || qFuzzyCompare(d->icon->scale(), value))
        return;
    d->icon->setScale(value);
    if (d->icon->isVisible())
        d->icon->placeAtCursor();
    d->icon->update();
}

DragIcon *DndVisualizer::dragIcon() const
{
    return d->icon;
}

DropIndicator *DndVisualizer::dropIndicator() const
{
    return d->indicator;
}

CAnimateionProp *DndVisualizer::animator() const
{
    return d->animator;
}

bool DndVisualizer::isFollowingMouse() const
{
    return d->mouse;
}
