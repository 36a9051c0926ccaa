/*
 * Implements a slider whose handles are separate button widgets: a main one for the value and two
 * optional trims marking a range. An event filter on the handles turns their mouse events into
 * values, which pass through one bounding method and one mapping between values and positions
 * before a handle is placed. A press on the groove first moves the main handle there, and the next
 * mouse move hands the drag over to it. The trims are created on first use and can live on another
 * widget, so their existence is checked before use. A batch of changes holds back both signals and
 * placement until it ends.
 */
#include "uilib/slider/cslider.h"

#include "uilib/anim/canimationgeom.h"
#include "uilib/anim/canimationinactive.h"
#include "uilib/events/ceventgeom.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(QPointer<CSlider>)

namespace {

const char kSliderProperty[] = "PROP_POINTER_TO_SLIDER";
// Marks an unset point, so (-1, -1) cannot serve as a real hot spot.
const QPoint kNoPoint(-1, -1);

void registerSliderPointerType()
{
    // Qt registers the conversion of a guarded pointer to QObject* with the type itself; a second
    // registration would only print a warning at every start.
    static const int registered = qRegisterMetaType<QPointer<CSlider>>();
    Q_UNUSED(registered)
}

// v in [a0, a1] onto [b0, b1], halves rounded upward; an empty source maps everything to b0.
int mapLinear(int v, int a0, int a1, int b0, int b1)
{
    if (a1 == a0)
        return b0;
    // Worked in doubles so the fraction survives: 1 in 0..3 onto 0..100 is 33.33, and the floor of
    // 33.83 is 33. A value outside the source range lands outside the target, so callers bound it
    // before or after.
    const double t = double(v - a0) / double(a1 - a0) * double(b1 - b0);
    return b0 + int(std::floor(t + 0.5));
}

// The handles of a slider: the main one (its value is the slider's position) and the two trims.
class SliderButton : public CButton
{
public:
    // The button base is built without a style because the override below also reads the animation
    // time. The slider's private object is installed as event filter and does all the dragging;
    // keyboard focus goes to the slider through the proxy.
    SliderButton(CSlider *slider, QObject *filter)
        : CButton(-1, slider, true)
        , m_slider(slider)
    {
        registerSliderPointerType();
        m_geometry = new CAnimationGeom(this);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setFocusProxy(slider);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setHoldPressed(true);
        // The slider paints its fill from where the handles stand, so each step of a moving handle
        // needs a repaint of the slider.
        connect(this, &CWidgetBase::moved, slider, qOverload<>(&QWidget::update));
        applyStyle();
        setProperty(kSliderProperty, QVariant::fromValue(QPointer<CSlider>(slider)));
        installEventFilter(filter);
    }

    void applyStyle() override
    {
        CButton::applyStyle();
        m_durationMs = Cpalette::current() ? Cpalette::current()->metric(17) : 200;
    }
    // A handle is as large as its text needs. For the main handle the new size also places it
    // again, through the connection made in the slider's constructor.
    void textChanged(const QString &) override { setFixedSize(sizeHint()); }
    void secondTextChanged(const QString &) override { setFixedSize(sizeHint()); }

    // The point of the handle that sits on its value, in the handle's own coordinates. Unset, it
    // is the middle: (8, 8) for a handle of 16 by 16.
    QPoint hotSpotPoint() const { return m_hotSpot == kNoPoint ? QPoint(width() / 2, height() / 2) : m_hotSpot; }

    // Holds the value of a trim; the main handle's value is the slider's own position.
    int m_value = 0;
    QPoint m_hotSpot = kNoPoint;
    int m_durationMs = 200;
    CAnimationGeom *m_geometry = nullptr;
    QPointer<CSlider> m_slider;
};

// Unchecked cast: pass only widgets created as SliderButton.
SliderButton *asHandle(QWidget *widget)
{
    return static_cast<SliderButton *>(widget);
}

} // namespace

// Returns null for a null object, for one that does not carry the property, and for a handle whose
// slider is already gone, since the property holds a guarded pointer.
CSlider *sliderFromProperty(QObject *object)
{
    if (!object)
        return nullptr;
    const QVariant value = object->property(kSliderProperty);
    if (!value.canConvert<QPointer<CSlider>>())
        return nullptr;
    return value.value<QPointer<CSlider>>().data();
}

class CSlider::Private : public QObject
{
public:
    struct Trims
    {
        bool enabled = false;
        // Guarded because a trim moved to a host widget is deleted with that host.
        QPointer<SliderButton> lower;
        QPointer<SliderButton> upper;
        QColor grooveColor;
        QColor fillColor;
        int minimumDistance = 1;
        // 0 or less means no upper limit on the distance.
        int maximumDistance = 0;
        bool valueOutsideAllowed = false;
    };

    explicit Private(CSlider *slider)
        : QObject(slider)
        , q(slider)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // False before the first use and also once a trim has been deleted; ensureTrims() does not
    // make a lost one again.
    bool trimsExist() const { return trims && trims->lower && trims->upper; }
    Trims *ensureTrims();
    bool isTrim(const QWidget *handle) const
    {
        return trimsExist() && (handle == trims->lower || handle == trims->upper);
    }
    // A press counts only for the left button alone, on an enabled slider with a range to move in,
    // and outside a batch of changes.
    bool pressAllowed(const QMouseEvent *event) const
    {
        return q->isEnabled() && q->minimum() != q->maximum() && event->button() == Qt::LeftButton &&
               event->buttons() == Qt::LeftButton && !inBatch;
    }
    void placeAt(SliderButton *handle, int value, bool animated, bool wait = false);
    void placeMain(bool animated, bool wait = false);
    void placeTrims(bool animated);
    void followTrim(int trimValue, bool animated, bool wait);
    void setTrimValue(SliderButton *trim, int value, bool moved);
    void handlePress(SliderButton *handle, QMouseEvent *event);
    void handleMove(SliderButton *handle, QMouseEvent *event);
    void handleRelease(SliderButton *handle, QMouseEvent *event);
    void setHotSpot(SliderButton *handle, const QPoint &hotSpot);
    void applyTrimRange(int a, int b);
    bool anyTrimAnimating() const;

    CSlider *q;
    CAnimationInactive *inactive = nullptr;
    bool horizontal = true;
    bool handleAnimated = true;
    bool hovered = false;
    std::unique_ptr<QMouseEvent> pendingPress;
    QRect pressGlobalRect;
    int grooveSize = 2;
    int grooveRadius = 0;
    QColor grooveColor;
    QColor fillColor;
    int clickMode = 0;
    int insetMode = 0;
    QSize markSize;
    int markRadius = 0;
    SliderButton *main = nullptr;
    int endMode = 0;
    QPointer<SliderButton> dragged;
    QPointer<SliderButton> selected;
    QPoint pressOffset = kNoPoint;
    CEventGeom *geometryWatcher = nullptr;
    std::unique_ptr<Trims> trims;
    bool inBatch = false;
    bool batchSignalsBlocked = false;
    int snapMinimum = 0;
    int snapMaximum = 0;
    int snapValue = 0;
    int snapLower = 0;
    int snapUpper = 0;
};

// Makes both handles hidden, once. The watcher is needed because trims may stand on another widget
// and do not move along with the slider; a trim in mid-animation is animated on to its new place
// instead of jumping.
CSlider::Private::Trims *CSlider::Private::ensureTrims()
{
    if (trims)
        return trims.get();
    trims = std::make_unique<Trims>();
    trims->lower = new SliderButton(q, this);
    trims->upper = new SliderButton(q, this);
    trims->lower->hide();
    trims->upper->hide();
    geometryWatcher = new CEventGeom(q, CEventGeom::InWindow);
    connect(geometryWatcher, &CEventGeom::windowGeometryChanged, this, [this] { placeTrims(anyTrimAnimating()); });
    return trims.get();
}

bool CSlider::Private::anyTrimAnimating() const
{
    if (!trimsExist())
        return false;
    return trims->lower->m_geometry->isRunning() || trims->upper->m_geometry->isRunning();
}

void CSlider::Private::placeAt(SliderButton *handle, int value, bool animated, bool wait)
{
    if (!handle || inBatch)
        return;
    // The dragged handle is never animated, so it does not lag behind the mouse; a hidden one
    // jumps as well.
    const bool animate = animated && handleAnimated && handle->isVisible() && handle != dragged;
    q->placeHandle(handle, q->positionFromValue(value), animate, wait);
}

void CSlider::Private::placeMain(bool animated, bool wait)
{
    // Uses the position, not the value: without tracking the two differ during a drag, and the
    // handle has to show the position.
    placeAt(main, q->sliderPosition(), animated, wait);
}

void CSlider::Private::placeTrims(bool animated)
{
    if (!trimsExist())
        return;
    placeAt(trims->lower, trims->lower->m_value, animated);
    placeAt(trims->upper, trims->upper->m_value, animated);
}

// Brings the main handle to the trim being moved. The permission to leave the trims is lifted for
// the bounding, so with enabled trims at 10 and 40 and an exclusive end, the upper trim's 40
// becomes 39. The main handle is placed explicitly because sliderChange() leaves it alone while
// any handle is dragged.
void CSlider::Private::followTrim(int trimValue, bool animated, bool wait)
{
    const bool allowed = trims->valueOutsideAllowed;
    trims->valueOutsideAllowed = false;
    const int bounded = q->boundedValue(trimValue, main);
    trims->valueOutsideAllowed = allowed;
    if (bounded == q->sliderPosition())
        return;
    q->setSliderPosition(bounded);
    placeAt(main, bounded, animated, wait);
}

// Stores the value before emitting, so slots already read the new one. With signals blocked the
// value is still stored, and in a batch endChange() reports it later.
void CSlider::Private::setTrimValue(SliderButton *trim, int value, bool moved)
{
    trim->m_value = value;
    if (q->signalsBlocked())
        return;
    const bool lower = trim == trims->lower;
    if (moved)
        emit lower ? q->lowerTrimMoved(value) : q->upperTrimMoved(value);
    emit lower ? q->lowerTrimChanged(value) : q->upperTrimChanged(value);
}

void CSlider::Private::handlePress(SliderButton *handle, QMouseEvent *event)
{
    if (!handle->isEnabled() || !pressAllowed(event))
        return;
    dragged = handle;
    // Remembers where the handle was grabbed, so it does not jump under the mouse: with the hot
    // spot at (8, 8) and a press at (3, 8), each later point is shifted by (5, 0).
    pressOffset = handle->hotSpotPoint() - event->pos();
    q->setSliderDown(true);
    if (!isTrim(handle))
        return;
    followTrim(handle->m_value, true, true);
    // Slots run by the position change may have blocked the signals or deleted a trim, so both are
    // checked again.
    if (q->signalsBlocked() || !trimsExist())
        return;
    if (handle == trims->lower)
        emit q->lowerTrimPressed(handle->m_value);
    else
        emit q->upperTrimPressed(handle->m_value);
}

void CSlider::Private::handleMove(SliderButton *handle, QMouseEvent *event)
{
    if (handle != dragged)
        return;
    // Goes through global coordinates, as the handle moves during the drag and may have another
    // parent than the slider.
    const QPoint point = q->mapFromGlobal(event->globalPos()) + pressOffset;
    const int value = q->boundedValue(q->valueFromPosition(point), handle);
    if (handle == main) {
        q->setSliderPosition(value);
        placeAt(main, value, false);
        return;
    }
    if (!trimsExist() || handle->m_value == value)
        return;
    // Stored and placed before the signals go out, so slots find the handle where its value says.
    // An unchanged value has returned above, so small mouse moves emit nothing.
    handle->m_value = value;
    placeAt(handle, value, false);
    setTrimValue(handle, value, true);
    followTrim(value, false, false);
}

void CSlider::Private::handleRelease(SliderButton *handle, QMouseEvent *event)
{
    // Undoes the grab made when a groove press was handed to the main handle, so it comes before
    // any early return.
    if (QWidget::mouseGrabber() == handle)
        handle->releaseMouse();
    if (!dragged || event->button() != Qt::LeftButton)
        return;
    SliderButton *released = dragged;
    selected = released;
    // Cleared before the slider is let up: without tracking that commits the position as the
    // value, and sliderChange() places the main handle only when nothing is dragged.
    dragged = nullptr;
    pressOffset = kNoPoint;
    q->setSliderDown(false);
    if (!isTrim(released) || q->signalsBlocked())
        return;
    if (released == trims->lower)
        emit q->lowerTrimReleased(released->m_value);
    else
        emit q->upperTrimReleased(released->m_value);
}

bool CSlider::Private::eventFilter(QObject *watched, QEvent *event)
{
    // SliderButton has no meta-object of its own, so the check reaches only to CButton. This
    // filter must therefore be installed on nothing but slider handles.
    auto *handle = qobject_cast<CButton *>(watched) ? asHandle(static_cast<QWidget *>(watched)) : nullptr;
    if (!handle)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        handlePress(handle, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        handleMove(handle, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        handleRelease(handle, static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    // Passed on, so the button still handles its own mouse events.
    return false;
}

void CSlider::Private::setHotSpot(SliderButton *handle, const QPoint &hotSpot)
{
    if (!trimsExist() || hotSpot == handle->m_hotSpot)
        return;
    const QPoint before = handle->hotSpotPoint();
    handle->m_hotSpot = hotSpot;
    // Shifts the handle by the difference, so the marked point stays in place: from (8, 8) to (0,
    // 8) moves it 8 to the right.
    handle->move(handle->pos() + (before - handle->hotSpotPoint()));
    if (handle != dragged) {
        placeTrims(false);
        return;
    }
    // A drag under way re-reads where the cursor is, so the handle keeps sitting under it.
    const QPoint global = QCursor::pos();
    QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    handleMove(handle, &move);
}

// Takes the ends in either order and cuts them to the range: 80 and -5 in 0..50 give 0 and 50.
// Both values are stored and reported before either handle is placed; the distance limits are
// applied in boundedValue(), not here.
void CSlider::Private::applyTrimRange(int a, int b)
{
    if (!trimsExist())
        return;
    const int lower = std::max(q->minimum(), std::min(a, b));
    const int upper = std::min(q->maximum(), std::max(a, b));
    bool changed = false;
    if (lower != trims->lower->m_value) {
        setTrimValue(trims->lower, lower, false);
        changed = true;
    }
    if (upper != trims->upper->m_value) {
        setTrimValue(trims->upper, upper, false);
        changed = true;
    }
    if (changed)
        placeTrims(true);
}

CSlider::CSlider(int styleType, Qt::Orientation orientation, QWidget *parent, bool skipStyle)
    : QAbstractSlider(parent)
    , CDrawable(styleType)
    , d(new Private(this))
{
    d->inactive = new CAnimationInactive(1, this);
    d->inactive->setWidget(this);
    // Has to exist before the orientation is set, as placing and the size hints read the handle's
    // size.
    d->main = new SliderButton(this, d);
    connect(d->main, &CWidgetBase::resized, d, [this] { d->placeMain(false); });
    setFocusPolicy(Qt::WheelFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setTracking(true);
    setOrientation(orientation);
    // Set here too, since Qt reports an orientation change only when it differs from the current
    // one.
    d->horizontal = orientation == Qt::Horizontal;
    if (d->horizontal)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    else
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    if (!skipStyle)
        applyStyle();
}

// Trims standing on a host widget are not the slider's children and would remain on screen, so
// they are hidden.
CSlider::~CSlider()
{
    if (isTrimEnabled()) {
        d->trims->lower->hide();
        d->trims->upper->hide();
    }
    d->pendingPress.reset();
}

void CSlider::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applySlider(this, styleType());
}

CButton *CSlider::handle() const
{
    return d->main;
}

CButton *CSlider::lowerTrimHandle()
{
    return d->ensureTrims()->lower.data();
}

CButton *CSlider::upperTrimHandle()
{
    return d->ensureTrims()->upper.data();
}

// Creates the trims if needed, so it is not a plain read. Gives 0 and 0 once a trim has been
// deleted.
QPair<int, int> CSlider::trimRange()
{
    d->ensureTrims();
    if (!d->trimsExist())
        return {0, 0};
    return {d->trims->lower->m_value, d->trims->upper->m_value};
}

bool CSlider::isTrimEnabled() const
{
    return d->trimsExist() && d->trims->enabled;
}

void CSlider::setTrimEnabled(bool enabled)
{
    d->ensureTrims();
    if (!d->trimsExist() || d->trims->enabled == enabled)
        return;
    d->trims->enabled = enabled;
    // The lower trim answers the arrow keys until another handle has been dragged.
    d->selected = enabled ? d->trims->lower.data() : nullptr;
    d->trims->lower->setVisible(enabled);
    d->trims->upper->setVisible(enabled);
    update();
}

void CSlider::setTrimRange(int a, int b)
{
    d->ensureTrims();
    d->applyTrimRange(a, b);
}

void CSlider::setTrimRangeSilently(int a, int b)
{
    d->ensureTrims();
    const QSignalBlocker blocker(this);
    d->applyTrimRange(a, b);
}

void CSlider::setMinimumTrimDistance(int distance)
{
    d->ensureTrims()->minimumDistance = distance;
}

void CSlider::setMaximumTrimDistance(int distance)
{
    d->ensureTrims()->maximumDistance = distance;
}

int CSlider::maximumTrimDistance()
{
    return d->ensureTrims()->maximumDistance;
}

void CSlider::setValueOutsideTrimAllowed(bool allowed)
{
    Private::Trims *trims = d->ensureTrims();
    if (trims->valueOutsideAllowed == allowed)
        return;
    trims->valueOutsideAllowed = allowed;
    if (allowed)
        return;
    // With the permission withdrawn, a value outside enabled trims is pulled in: 70 with trims at
    // 10 and 40 becomes 40.
    const int bounded = boundedValue(value(), d->main);
    if (bounded != value())
        setValue(bounded);
}

bool CSlider::isValueOutsideTrimAllowed() const
{
    return d->trims && d->trims->valueOutsideAllowed;
}

void CSlider::setLowerTrimHotSpot(const QPoint &hotSpot)
{
    d->ensureTrims();
    if (d->trimsExist())
        d->setHotSpot(d->trims->lower, hotSpot);
}

void CSlider::setUpperTrimHotSpot(const QPoint &hotSpot)
{
    d->ensureTrims();
    if (d->trimsExist())
        d->setHotSpot(d->trims->upper, hotSpot);
}

void CSlider::setHandleAnimated(bool animated)
{
    d->handleAnimated = animated;
}

bool CSlider::isHandleAnimated() const
{
    return d->handleAnimated;
}

void CSlider::setClickMode(int mode)
{
    d->clickMode = mode;
}

int CSlider::clickMode() const
{
    return d->clickMode;
}

void CSlider::setEndExclusive(int mode)
{
    d->endMode = mode;
}

int CSlider::endExclusive() const
{
    return d->endMode;
}

void CSlider::setColors(const QColor &groove, const QColor &fill)
{
    if (d->grooveColor == groove && d->fillColor == fill)
        return;
    d->grooveColor = groove;
    d->fillColor = fill;
    update();
}

void CSlider::setTrimColors(const QColor &groove, const QColor &fill)
{
    Private::Trims *trims = d->ensureTrims();
    if (trims->grooveColor == groove && trims->fillColor == fill)
        return;
    trims->grooveColor = groove;
    trims->fillColor = fill;
    update();
}

void CSlider::setGrooveSize(int size, int radius)
{
    if (d->grooveSize == size && d->grooveRadius == radius)
        return;
    d->grooveSize = size;
    d->grooveRadius = radius;
    update();
}

void CSlider::setGrooveInsetMode(int mode)
{
    if (d->insetMode == mode)
        return;
    d->insetMode = mode;
    update();
}

void CSlider::setMarkSize(const QSize &size, int radius)
{
    if (d->markSize == size && d->markRadius == radius)
        return;
    d->markSize = size;
    d->markRadius = radius;
    update();
}

QSize CSlider::markSize() const
{
    return d->markSize;
}

int CSlider::markRadius() const
{
    return d->markRadius;
}

// Blocking signals does not stop the virtual sliderChange(), so the handle still moves; only the
// listeners hear nothing.
void CSlider::setValueSilently(int newValue)
{
    if (newValue != value()) {
        const QSignalBlocker blocker(this);
        setValue(newValue);
    }
    update();
}

// The one place where limits are applied, and the handle chooses which: the main one is held
// between enabled trims, a trim is held by its partner and the distances, and a null handle gets
// the plain range.
int CSlider::boundedValue(int v, const QWidget *handle) const
{
    if (d->trimsExist() && handle) {
        const Private::Trims &trims = *d->trims;
        const int lower = trims.lower->m_value;
        const int upper = trims.upper->m_value;
        if (handle == d->main && trims.enabled && !trims.valueOutsideAllowed) {
            // An exclusive end keeps the value one below the upper trim, 39 for a trim at 40. With
            // both trims on one value nothing is taken off, so the limits do not cross.
            const int last = d->endMode == 1 && upper > lower ? upper - 1 : upper;
            return std::max(lower, std::min(v, last));
        }
        if (handle == trims.lower) {
            int low = minimum();
            // With the upper trim at 40, distances of 1 and 20 let the lower one go from 20 to 39.
            // The outer maximum makes the low limit win if the two conflict.
            if (trims.maximumDistance > 0)
                low = std::max(low, upper - trims.maximumDistance);
            return std::max(low, std::min(v, upper - trims.minimumDistance));
        }
        if (handle == trims.upper) {
            int high = maximum();
            if (trims.maximumDistance > 0)
                high = std::min(high, lower + trims.maximumDistance);
            return std::max(lower + trims.minimumDistance, std::min(v, high));
        }
    }
    const int last = d->endMode == 1 && maximum() > minimum() ? maximum() - 1 : maximum();
    return std::max(minimum(), std::min(v, last));
}

// The smallest value the main handle can take: the lower trim while trims confine it, otherwise
// the minimum.
int CSlider::boundedMinimum() const
{
    return boundedValue(minimum(), d->main);
}

int CSlider::boundedMaximum() const
{
    return boundedValue(maximum(), d->main);
}

// Where a handle's centre can go: half the main handle stays free at each end, so a slider 200
// wide with a handle of 16 gives 8 to 192. For a vertical slider the callers use these figures
// measured from the bottom.
QPair<int, int> CSlider::handleTravel() const
{
    const QRect area = contentsRect();
    if (d->horizontal) {
        const int half = d->main->width() / 2;
        return {area.left() + half, area.left() + area.width() - half};
    }
    const int half = d->main->height() / 2;
    return {area.top() + half, area.top() + area.height() - half};
}

int CSlider::valueFromPosition(const QPoint &pos) const
{
    // Vertical sliders have their minimum at the bottom, hence the flip.
    const int coordinate = d->horizontal ? pos.x() : height() - pos.y();
    const QPair<int, int> travel = handleTravel();
    const int mapped = travel.first == travel.second
                           ? minimum()
                           : mapLinear(coordinate, travel.first, travel.second, minimum(), maximum());
    // A point beyond the travel maps outside the range and is cut here. Trims are not considered;
    // callers bound again for their handle.
    return boundedValue(mapped, nullptr);
}

// The reverse mapping: in the travel 8 to 192, value 25 of 0..100 lands at 8 + 46 = 54. The other
// coordinate is the middle of the slider.
QPoint CSlider::positionFromValue(int v) const
{
    const QPair<int, int> travel = handleTravel();
    const int c = mapLinear(boundedValue(v, nullptr), minimum(), maximum(), travel.first, travel.second);
    return d->horizontal ? QPoint(c, height() / 2) : QPoint(width() / 2, height() - c);
}

void CSlider::placeHandle(QWidget *widget, const QPoint &point, bool animated, bool wait)
{
    if (!widget)
        return;
    SliderButton *handle = asHandle(widget);
    // A running animation would go on towards its old target and overwrite the new place.
    if (handle->m_geometry->isRunning())
        handle->m_geometry->stop();
    QWidget *parent = handle->parentWidget();
    const bool hosted = parent && parent != this;
    // A handle on another widget is placed in that widget's coordinates, so the point is
    // translated by way of the screen.
    const QPoint anchor = hosted ? parent->mapFromGlobal(mapToGlobal(point)) : point;
    QRect target(anchor - handle->hotSpotPoint(), handle->size());
    if (hosted) {
        QRect bounds = parent->rect();
        if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(handle->graphicsEffect())) {
            const int r = int(std::lround(shadow->blurRadius()));
            const int ox = int(std::lround(shadow->offset().x()));
            const int oy = int(std::lround(shadow->offset().y()));
            // Keeps room for the shadow inside the host: a blur of 10 with an offset of (0, 2)
            // takes 10 from the left and right, 8 from the top and 12 from the bottom.
            bounds.adjust(r - ox, r - oy, -ox - r, -oy - r);
        }
        if (target.width() > bounds.width() || target.height() > bounds.height())
            target.setSize(target.size().scaled(bounds.size(), Qt::KeepAspectRatio));
        if (target.left() < bounds.left())
            target.moveLeft(bounds.left());
        if (target.top() < bounds.top())
            target.moveTop(bounds.top());
        if (target.right() > bounds.right())
            target.moveRight(bounds.right());
        if (target.bottom() > bounds.bottom())
            target.moveBottom(bounds.bottom());
    }
    if (handle->isVisible() && animated) {
        if (handle->geometry() != target)
            handle->m_geometry->animateTo(target, true, handle->m_durationMs, wait);
        return;
    }
    if (handle->pos() != target.topLeft())
        handle->move(target.topLeft());
}

// Starts a batch: signals are blocked and the handles stay where they are until endChange(). Calls
// do not nest; a second one is ignored, and the first endChange() closes the batch.
void CSlider::beginChange()
{
    if (d->inBatch)
        return;
    // Kept so that endChange() gives back the caller's own blocking instead of simply switching
    // signals on.
    d->batchSignalsBlocked = signalsBlocked();
    blockSignals(true);
    d->inBatch = true;
    d->snapMinimum = minimum();
    d->snapMaximum = maximum();
    d->snapValue = value();
    if (d->trims && d->trimsExist()) {
        d->snapLower = d->trims->lower->m_value;
        d->snapUpper = d->trims->upper->m_value;
    }
}

void CSlider::endChange()
{
    if (!d->inBatch)
        return;
    blockSignals(d->batchSignalsBlocked);
    // Cleared before placing, because placeAt() does nothing during a batch.
    d->inBatch = false;
    d->placeMain(true);
    d->placeTrims(true);
    if (signalsBlocked())
        return;
    // Only net changes are reported, each once: a value that went from 5 to 9 and back to 5 emits
    // nothing. The range comes first, so slots for the values that follow already know it.
    if (minimum() != d->snapMinimum || maximum() != d->snapMaximum)
        emit rangeChanged(minimum(), maximum());
    if (d->trims && d->trimsExist()) {
        if (d->trims->lower->m_value != d->snapLower)
            emit lowerTrimChanged(d->trims->lower->m_value);
        if (d->trims->upper->m_value != d->snapUpper)
            emit upperTrimChanged(d->trims->upper->m_value);
    }
    if (value() != d->snapValue)
        emit valueChanged(value());
}

bool CSlider::isChanging() const
{
    return d->inBatch;
}

// Moves the trims onto another widget, or back to the slider for null. Does nothing before the
// trims exist, so they have to be created first.
void CSlider::setHandleHost(QWidget *host)
{
    if (!d->trimsExist())
        return;
    QWidget *owner = host ? host : this;
    for (SliderButton *trim : {d->trims->lower.data(), d->trims->upper.data()}) {
        if (trim->parentWidget() == owner)
            continue;
        trim->setParent(owner);
        // QWidget::setParent() hides the widget, so visibility has to be set again.
        trim->setVisible(d->trims->enabled);
    }
    d->placeTrims(false);
    // The host may still be laying itself out; place again once it has.
    QTimer::singleShot(0, d, [this] { d->placeTrims(false); });
}

void CSlider::sliderChange(SliderChange change)
{
    switch (change) {
    case SliderRangeChange:
        // Trims left outside a narrowed range are pulled to its ends before anything is placed.
        if (d->trimsExist()) {
            if (d->trims->lower->m_value < minimum())
                d->setTrimValue(d->trims->lower, minimum(), false);
            if (d->trims->upper->m_value > maximum())
                d->setTrimValue(d->trims->upper, maximum(), false);
        }
        d->placeMain(true);
        d->placeTrims(true);
        break;
    case SliderOrientationChange:
        d->horizontal = orientation() == Qt::Horizontal;
        d->placeMain(false);
        d->placeTrims(false);
        break;
    case SliderValueChange:
        // During a drag handleMove() places the handle itself, and in a batch endChange() does.
        if (!d->dragged && !d->inBatch)
            d->placeMain(d->handleAnimated && d->main->isVisible());
        break;
    default:
        break;
    }
    QAbstractSlider::sliderChange(change);
}

QSize CSlider::minimumSizeHint() const
{
    const QSize handleSize = d->main->size();
    // Leaves room for two handles along the slider: with a handle of 16 by 16 and a groove of 2
    // the hint is 32 by 16.
    if (d->horizontal)
        return QSize(handleSize.width() * 2, std::max(handleSize.height(), d->grooveSize));
    return QSize(std::max(handleSize.width(), d->grooveSize), handleSize.height() * 2);
}

QSize CSlider::sizeHint() const
{
    return minimumSizeHint();
}

bool CSlider::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (isEnabled()) {
            d->hovered = true;
            emit hovered();
        }
        break;
    case QEvent::Leave:
        d->hovered = false;
        emit leaved();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled() && d->hovered) {
            d->hovered = false;
            emit leaved();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A main handle standing on another widget is not shown or hidden with the slider by Qt,
        // so it is done by hand.
        if (d->main->parentWidget() != this)
            d->main->setVisible(isVisible());
        break;
    default:
        break;
    }
    return QAbstractSlider::event(event);
}

void CSlider::mousePressEvent(QMouseEvent *event)
{
    if (!d->pressAllowed(event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (d->main->isHidden())
        d->main->show();
    const int target = boundedValue(valueFromPosition(event->pos()), d->main);
    if (target == value())
        return;
    // With a popup open the click is a complete press, change and release, and no press is kept,
    // so no drag can follow.
    if (QApplication::activePopupWidget()) {
        setSliderDown(true);
        setValue(target);
        setSliderDown(false);
        return;
    }
    if (d->clickMode == 0)
        setSliderDown(true);
    const bool animated = d->handleAnimated;
    // Turned off for the moment so the handle jumps straight to the click; a drag begun by the
    // next move has to find it there.
    d->handleAnimated = false;
    setSliderPosition(target);
    // Without tracking, click mode 0 changes only the position; the value follows when the slider
    // is let up. The handle is then placed here, as no value change does it.
    if (hasTracking() || d->clickMode == 1)
        triggerAction(SliderMove);
    else
        d->placeMain(false);
    d->handleAnimated = animated;
    // A copy is needed, since Qt's event is gone when this handler returns.
    d->pendingPress =
        std::make_unique<QMouseEvent>(event->type(), event->localPos(), event->windowPos(), event->screenPos(),
                                      event->button(), event->buttons(), event->modifiers());
    d->pressGlobalRect = QRect(mapToGlobal(QPoint(0, 0)), size());
}

void CSlider::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    if (!d->pendingPress)
        return;
    // Taken out at once, so only the first move after a press can start a drag.
    std::unique_ptr<QMouseEvent> press = std::move(d->pendingPress);
    // If the slider was moved or resized since the press, the remembered point no longer fits it
    // and the drag is dropped.
    if (QRect(mapToGlobal(QPoint(0, 0)), size()) != d->pressGlobalRect)
        return;
    SliderButton *main = d->main;
    // The grab sends all further moves and the release to the handle. The stored press is replayed
    // first, so handlePress() computes its offset from the original point, and then the current
    // move is applied.
    main->grabMouse();
    const QPoint pressGlobal = press->globalPos();
    QMouseEvent handlePress(QEvent::MouseButtonPress, main->mapFromGlobal(pressGlobal), pressGlobal, press->button(),
                            press->buttons(), press->modifiers());
    QApplication::sendEvent(main, &handlePress);
    QMouseEvent handleMove(QEvent::MouseMove, main->mapFromGlobal(event->globalPos()), event->globalPos(), Qt::NoButton,
                           press->buttons(), press->modifiers());
    QApplication::sendEvent(main, &handleMove);
    event->accept();
}

void CSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (d->clickMode == 0)
        setSliderDown(false);
    // Mouse tracking delivers moves with no button down, so a press left here would start a drag
    // later.
    d->pendingPress.reset();
    QAbstractSlider::mouseReleaseEvent(event);
}

void CSlider::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    if (d->dragged)
        return;
    if (!isTrimEnabled()) {
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    // Swallowed while trims are on, so these keys do not move the value.
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        event->accept();
        break;
    default:
        QAbstractSlider::keyPressEvent(event);
        return;
    }
    SliderButton *trim = d->selected;
    if (!trim || !d->isTrim(trim))
        return;
    // With a single step of 1 and a page step of 10, Right moves the selected trim by 1 and
    // Shift+Right by 10, up to its limits.
    const int step = event->modifiers() & Qt::ShiftModifier ? pageStep() : singleStep();
    const int wanted = trim->m_value + (event->key() == Qt::Key_Left ? -step : step);
    const int bounded = boundedValue(wanted, trim);
    if (bounded == trim->m_value)
        return;
    trim->m_value = bounded;
    d->placeAt(trim, bounded, false);
    d->setTrimValue(trim, bounded, true);
    setValue(bounded);
    d->placeAt(d->main, bounded, false);
}

void CSlider::paintEvent(QPaintEvent *)
{
    CPaintContext context(this);
    QRectF groove = contentsRect();
    if (d->horizontal) {
        // Centres the groove across the slider, with half pixels going down: a groove of 2 in a
        // height of 25 starts at 12.
        groove.setTop(groove.top() + int(std::ceil((groove.height() - d->grooveSize) * 0.5)));
        groove.setHeight(d->grooveSize);
    } else {
        groove.setLeft(groove.left() + int(std::ceil((groove.width() - d->grooveSize) * 0.5)));
        groove.setWidth(d->grooveSize);
    }
    const bool trimming = isTrimEnabled();
    // Shortens the groove by half a handle at each end, so it covers just the way the handle's
    // centre can go. Mode 2 does this only while trims are on.
    if (d->insetMode == 1 || (d->insetMode == 2 && trimming)) {
        const double half = (d->horizontal ? d->main->width() : d->main->height()) * 0.5;
        groove = d->horizontal ? groove.adjusted(half, 0, -half, 0) : groove.adjusted(0, half, 0, -half);
    }
    QRectF fill = groove;
    QColor grooveColor = d->grooveColor;
    QColor fillColor = d->fillColor;
    if (trimming) {
        // Reads where the trims stand now, not their values, so the fill follows an animated or
        // dragged handle and works for trims on another widget.
        const auto anchorOf = [this](SliderButton *trim) {
            return mapFromGlobal(trim->mapToGlobal(QPoint(0, 0))) + trim->hotSpotPoint();
        };
        const QPoint lower = anchorOf(d->trims->lower);
        const QPoint upper = anchorOf(d->trims->upper);
        if (d->horizontal) {
            fill.setLeft(lower.x());
            fill.setRight(upper.x());
        } else {
            fill.setBottom(lower.y());
            fill.setTop(upper.y());
        }
        grooveColor = d->trims->grooveColor;
        fillColor = d->trims->fillColor;
    } else if (value() == minimum()) {
        // At the minimum the fill is a null rectangle, which is not snapped below and which
        // drawGroove() skips.
        fill = QRectF();
    } else {
        QRect handleRect(mapFromGlobal(d->main->mapToGlobal(QPoint(0, 0))), d->main->size());
        const QPoint centre = d->main->isVisible() ? handleRect.center() : handleRect.topLeft();
        if (d->horizontal)
            fill.setRight(centre.x());
        else
            fill.setTop(centre.y());
    }
    const double ratio = context.devicePixelRatio();
    groove = snapRectToPixels(ratio, groove);
    if (!fill.isNull())
        fill = snapRectToPixels(ratio, fill);
    context.painter()->setOpacity(d->inactive->opacity());
    drawGroove(context, groove, grooveColor, fill, fillColor);
}

void CSlider::drawGroove(CPaintContext &context, const QRectF &groove, const QColor &grooveColor, const QRectF &fill,
                         const QColor &fillColor)
{
    QPainter *painter = context.painter();
    painter->setPen(Qt::NoPen);
    // An invalid QColor would paint as black, so an unset colour is replaced by a transparent one.
    painter->setBrush(grooveColor.isValid() ? grooveColor : QColor(Qt::transparent));
    drawRoundedRect(painter, groove, d->grooveRadius);
    if (fill.isEmpty())
        return;
    painter->setBrush(fillColor.isValid() ? fillColor : QColor(Qt::transparent));
    const int r = d->grooveRadius;
    drawRoundedRectRadii(painter, fill, CornerRadii(r, r, r, r));
}

void CSlider::resizeEvent(QResizeEvent *event)
{
    QAbstractSlider::resizeEvent(event);
    // Placing stops a running animation, so its state is read first and the handle is animated on
    // towards the new target. The trims are placed by their own geometry watcher.
    d->placeMain(d->main->m_geometry->isRunning());
}
