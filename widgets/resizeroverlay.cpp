/*
 * Lets the user move, resize and turn a selection rectangle over a picture area by mouse or arrow
 * keys. The selection is kept upright in screen and relative coordinates, tied together by two
 * mappers, and the angle is applied on top as a transform about its centre. A press finds the
 * handle and freezes the starting state; moves compute a new rectangle or angle from that state
 * and pass it through the setters, which refresh handles and transform and emit signals. Painting
 * and hit testing read the same selection, angle and appearance.
 */
#include "widgets/resizeroverlay.h"

#include "storage/customcursor.h"
#include "uilib/anim/fuzzy.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"
#include "widgets/style.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Fuzzy comparison is what stops the selection setters from calling each other again after a round
// trip through the mappers has left a small rounding difference.
bool sameValue(double a, double b)
{
    return animfuzzy::equal(a, b);
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    return sameValue(a.x(), b.x()) && sameValue(a.y(), b.y()) && sameValue(a.width(), b.width()) &&
           sameValue(a.height(), b.height());
}

bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return sameValue(a.width(), b.width()) && sameValue(a.height(), b.height());
}

// Keeps the rectangle's size and moves it so that its left, then top, then right, then bottom edge lie
// inside the bounds (a rectangle larger than the bounds ends at their right and bottom edges).
QRectF shiftedInside(QRectF rect, const QRectF &bounds)
{
    if (rect.left() < bounds.left())
        rect.moveLeft(bounds.left());
    if (rect.top() < bounds.top())
        rect.moveTop(bounds.top());
    if (rect.right() > bounds.right())
        rect.moveRight(bounds.right());
    if (rect.bottom() > bounds.bottom())
        rect.moveBottom(bounds.bottom());
    return rect;
}

// QTransform applies the call made last to a point first: the centre goes to the origin, the turn
// happens there, then the point moves back. Positive degrees turn clockwise on screen, where y
// grows downwards.
QTransform rotationAbout(const QPointF &centre, double degrees)
{
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(degrees);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// Brought into [0, limit] by whole turns.
double wrapped(double value, double limit)
{
    // 370 becomes 10 and -45 becomes 315 for a limit of 360, while 360 itself stays. An infinite
    // value would never leave the loop, so setRotationAngle() rejects it beforehand.
    while (value < 0)
        value += limit;
    while (value > limit)
        value -= limit;
    return value;
}

struct CursorPicture
{
    const char *name;
    double offset;
};

// The picture of each handle's cursor and how far it is turned before the selection's own angle.
CursorPicture cursorPictureOf(ResizerOverlay::Operation op)
{
    // The two diagonals share a picture turned by 90 degrees, as do the vertical and horizontal
    // edges. Negative offsets are fine because updateCursor() wraps the sum: -45 on a level
    // selection gives 315.
    switch (op) {
    case ResizerOverlay::TopLeft:
    case ResizerOverlay::BottomRight:
        return {"resize_diag", 0};
    case ResizerOverlay::TopRight:
    case ResizerOverlay::BottomLeft:
        return {"resize_diag", 90};
    case ResizerOverlay::RotateTopLeft:
        return {"rotate", -45};
    case ResizerOverlay::RotateTopRight:
        return {"rotate", 45};
    case ResizerOverlay::RotateBottomLeft:
        return {"rotate", -135};
    case ResizerOverlay::RotateBottomRight:
        return {"rotate", 135};
    case ResizerOverlay::Top:
    case ResizerOverlay::Bottom:
        return {"resize_hor", 90};
    default:
        return {"resize_hor", 0};
    }
}

} // namespace

class ResizerOverlay::Private : public QObject
{
public:
    ResizerOverlay *owner = nullptr;
    QPoint pressPos;
    // Selection and angle at the press. Each mouse move works from these and the whole distance
    // since the press, so rounding and clamping of earlier moves do not add up.
    QRectF startSelection;
    double startAngle = 0;
    Operation currentOperation = Noop;
    Operations operations = All;
    // Ascending by operation: corners before the rotate areas around them, edges before Move.
    std::map<int, QRect> handles;
    QRectF workingRect;
    // The upright rectangle, without the rotation. The handles and both transforms are derived
    // from it and have to be computed again whenever it changes.
    QRectF screenSelection;
    QRectF relativeSelection = QRectF(0, 0, 1, 1);
    RectMapper relativeToScreen;
    RectMapper screenToRelative;
    double rotationAngle = 0;
    double minimumAngle = 0;
    double maximumAngle = 359;
    QTransform rotation;
    QTransform inverseRotation;
    bool keepAspectRatio = false;
    bool aspectHintShown = false;
    double aspectRatio = 0;
    Appearance appearance;
    bool cursorSet = false;
    bool dragging = false;
    // The last cursor drawn from a picture: a hover over the same handle draws it only once.
    QString pictureCursorKey;
    QCursor pictureCursor;

    RectMapper defaultRelativeToScreen()
    {
        // Shifts without scaling: with the working rectangle at (100, 50), a selection at (5, 5)
        // lands at (105, 55) with its size unchanged. The working rectangle is read at the time of
        // the call, so the default mappers follow later changes to it.
        return [this](const QRectF &rect) { return rect.translated(workingRect.topLeft()); };
    }
    RectMapper defaultScreenToRelative()
    {
        return [this](const QRectF &rect) { return rect.translated(-workingRect.topLeft()); };
    }
};

ResizerOverlay::ResizerOverlay(int styleType, QWidget *parent)
    : QWidget(parent)
    , CDrawable(styleType)
    , d(std::make_unique<Private>())
{
    d->owner = this;
    d->relativeToScreen = d->defaultRelativeToScreen();
    d->screenToRelative = d->defaultScreenToRelative();
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Needs the private data and mappers above, since the theme may call the setters of this
    // object. Without a style type, or when the current palette is not a Style, the default
    // appearance stays.
    applyStyle();
}

ResizerOverlay::~ResizerOverlay() = default;

void ResizerOverlay::applyStyle()
{
    if (!hasStyleType())
        return;
    if (auto *theme = dynamic_cast<Style *>(Cpalette::current()))
        theme->applyOverlay(this, styleType());
}

void ResizerOverlay::setOperations(Operations operations)
{
    if (operations == d->operations)
        return;
    d->operations = operations;
    computeHandles();
    update();
}

ResizerOverlay::Operations ResizerOverlay::operations() const
{
    return d->operations;
}

void ResizerOverlay::setKeepAspectRatio(bool keep)
{
    d->keepAspectRatio = keep;
}

bool ResizerOverlay::keepAspectRatio() const
{
    return d->keepAspectRatio;
}

// Width divided by height; 0 means no fixed ratio. The new value shapes later resizing and leaves
// the present selection as it is.
void ResizerOverlay::setAspectRatio(double ratio)
{
    if (!sameValue(ratio, d->aspectRatio))
        d->aspectRatio = ratio;
}

double ResizerOverlay::aspectRatio() const
{
    return d->aspectRatio;
}

void ResizerOverlay::setWorkingRect(const QRectF &rect)
{
    if (sameRect(rect, d->workingRect))
        return;
    // Stored before the mappers run, because the default ones read it. The relative selection is
    // the one that persists, and the screen selection is derived from it again for the new area.
    d->workingRect = rect;
    if (rect.isNull()) {
        d->currentOperation = Noop;
        // Without a picture there is nothing to select on screen, but the caller's selection stays:
        // it comes back on screen with the next picture area.
        if (!d->screenSelection.isNull()) {
            d->screenSelection = QRectF();
            computeHandles();
            updateRotation();
            emit screenSelectionChanged(d->screenSelection);
        }
    } else {
        setScreenSelection(d->relativeToScreen(d->relativeSelection));
    }
    emit workingRectChanged(rect);
    update();
}

QRectF ResizerOverlay::workingRect() const
{
    return d->workingRect;
}

// This setter and setScreenSelection() call each other, and the nested call returns early once the
// mapped value matches the stored one. The mappers must therefore be inverses of each other within
// the fuzzy tolerance, or the recursion need not end. Called from outside, this one emits the
// screen signal first and the relative signal after it.
void ResizerOverlay::setRelativeSelection(const QRectF &selection)
{
    if (sameRect(selection, d->relativeSelection))
        return;
    d->relativeSelection = selection;
    setScreenSelection(d->relativeToScreen(selection));
    emit relativeSelectionChanged(d->relativeSelection);
    update();
}

QRectF ResizerOverlay::relativeSelection() const
{
    return d->relativeSelection;
}

void ResizerOverlay::setScreenSelection(const QRectF &selection)
{
    if (sameRect(selection, d->screenSelection))
        return;
    d->screenSelection = selection;
    // The relative side is updated first, so its signal goes out while the handles and transforms
    // still belong to the old selection; screenSelectionChanged follows after they are renewed.
    setRelativeSelection(d->screenToRelative(selection));
    computeHandles();
    updateRotation();
    emit screenSelectionChanged(d->screenSelection);
    update();
}

QRectF ResizerOverlay::screenSelection() const
{
    return d->screenSelection;
}

void ResizerOverlay::setRotationAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    double angle = wrapped(degrees, 360);
    // Beyond the maximum, the angle goes to the nearer limit by comparing how far it lies past
    // each one. With limits 0 and 359, 360 gives 0 > -1 and turns into 0, while 359.7 gives 0 > 0,
    // which is false, and is clamped to 359.
    if (angle > d->maximumAngle && std::trunc(angle - 360 - d->minimumAngle) > std::trunc(d->maximumAngle - angle))
        angle -= 360;
    angle = std::clamp(angle, d->minimumAngle, d->maximumAngle);
    if (sameValue(angle, d->rotationAngle))
        return;
    d->rotationAngle = angle;
    updateRotation();
    emit rotationAngleChanged(angle);
    update();
}

double ResizerOverlay::rotationAngle() const
{
    return d->rotationAngle;
}

void ResizerOverlay::setRelativeToScreenMapper(RectMapper mapper)
{
    // Only the mapper is replaced here. The selection on screen keeps its place until
    // updateScreenSelection() or a setter maps it again.
    d->relativeToScreen = mapper ? std::move(mapper) : d->defaultRelativeToScreen();
}

void ResizerOverlay::setScreenToRelativeMapper(RectMapper mapper)
{
    d->screenToRelative = mapper ? std::move(mapper) : d->defaultScreenToRelative();
}

// For a mapper whose result has changed while the relative selection has not. It maps in one
// direction only, so the relative selection is neither rewritten with a rounded value nor
// announced as changed.
void ResizerOverlay::updateScreenSelection()
{
    const QRectF selection = d->relativeToScreen(d->relativeSelection);
    if (sameRect(selection, d->screenSelection))
        return;
    d->screenSelection = selection;
    computeHandles();
    updateRotation();
    emit screenSelectionChanged(selection);
    update();
}

void ResizerOverlay::setAppearance(const Appearance &appearance)
{
    // A reference to the stored appearance, so the comparisons have to be made before the
    // assignment below overwrites it.
    const Appearance &old = d->appearance;
    // The grab margin sizes the hit areas as much as the handle size does.
    const bool handlesMoved = appearance.handleSize != old.handleSize ||
                              appearance.framePenWidth != old.framePenWidth ||
                              appearance.handleOffset != old.handleOffset || appearance.grabMargin != old.grabMargin;
    d->appearance = appearance;
    if (handlesMoved)
        computeHandles();
    update();
}

ResizerOverlay::Appearance ResizerOverlay::appearance() const
{
    return d->appearance;
}

int ResizerOverlay::minimumSide() const
{
    // Room for three handles in a row, corner, middle and corner, with two pixels to spare: a
    // handle size of 8 gives 26.
    return 3 * d->appearance.handleSize + 2;
}

ResizerOverlay::Operation ResizerOverlay::hitTest(const QPoint &point) const
{
    // The point is turned back instead of turning the areas, which lets them stay upright integer
    // rectangles. The first match in map order wins where areas overlap. The right and bottom
    // limits are exclusive, so neighbours that share a coordinate do not both claim it.
    const QPointF p = d->inverseRotation.map(QPointF(point));
    for (const auto &[op, area] : d->handles) {
        if (p.x() >= area.x() && p.x() < area.x() + area.width() && p.y() >= area.y() &&
            p.y() < area.y() + area.height())
            return Operation(op);
    }
    return Noop;
}

void ResizerOverlay::computeHandles()
{
    d->handles.clear();
    if (d->screenSelection.isNull())
        return;
    const Appearance &look = d->appearance;
    const int inset = look.handleSize / 2 + look.handleOffset;
    // The inset corners are the centres of the drawn corner handles, and the hit areas are centred
    // there. For a selection (100, 100, 200, 100), handle size 8, offset 0 and grab margin 4, the
    // inset is 4 and r is (104, 104, 192, 92). Then hit is 12, x0 and y0 are 110, x1 is 290 and y1
    // is 190, so the top left area is (98, 98, 12, 12), around (104, 104).
    const QRect r = d->screenSelection.toAlignedRect().adjusted(inset, inset, -inset, -inset);
    const int hit = look.grabMargin + look.handleSize;
    const int half = hit / 2;
    const int x0 = r.x() + half;
    const int y0 = r.y() + half;
    const int x1 = r.x() + r.width() - half;
    const int y1 = r.y() + r.height() - half;
    const int w = x1 - x0;
    const int h = y1 - y0;
    addHandle(TopLeft, QRect(x0 - hit, y0 - hit, hit, hit));
    addHandle(TopRight, QRect(x1, y0 - hit, hit, hit));
    addHandle(BottomLeft, QRect(x0 - hit, y1, hit, hit));
    addHandle(BottomRight, QRect(x1, y1, hit, hit));
    // Twice as large as the corner area and sharing its inner corner, so it reaches further
    // outwards. The overlap belongs to the corner handle, which comes earlier in the map.
    addHandle(RotateTopLeft, QRect(x0 - 2 * hit, y0 - 2 * hit, 2 * hit, 2 * hit));
    addHandle(RotateTopRight, QRect(x1, y0 - 2 * hit, 2 * hit, 2 * hit));
    addHandle(RotateBottomLeft, QRect(x0 - 2 * hit, y1, 2 * hit, 2 * hit));
    addHandle(RotateBottomRight, QRect(x1, y1, 2 * hit, 2 * hit));
    // The edge areas fill the gap between the corner areas. On a small selection that gap is zero
    // or negative, and addHandle() then drops the empty rectangle.
    addHandle(Top, QRect(x0, y0 - hit, w, hit));
    addHandle(Bottom, QRect(x0, y1, w, hit));
    addHandle(Left, QRect(x0 - hit, y0, hit, h));
    addHandle(Right, QRect(x1, y0, hit, h));
    addHandle(Move, d->screenSelection.toAlignedRect());
}

void ResizerOverlay::addHandle(Operation op, const QRect &area)
{
    if (d->operations.testFlag(op) && !area.isEmpty())
        d->handles[op] = area;
}

void ResizerOverlay::updateRotation()
{
    // Has to follow every change of the selection or the angle, as the turning point is the
    // selection's centre. The inverse serves hitTest().
    d->rotation = rotationAbout(d->screenSelection.center(), d->rotationAngle);
    d->inverseRotation = d->rotation.inverted();
}

double ResizerOverlay::angleAt(const QPointF &point) const
{
    const QPointF centre = d->screenSelection.center();
    const double dx = point.x() - centre.x();
    const double length = std::hypot(dx, point.y() - centre.y());
    // The centre points nowhere.
    if (length <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    // The result is measured clockwise from straight up: a point to the right gives acos(1) = 0
    // and, after the quarter turn below, 90; one below gives 180 and one to the left 270. The
    // clamp keeps a rounding error from leaving the range of acos, which would yield NaN.
    double t = std::acos(std::clamp(dx / length, -1.0, 1.0));
    if (point.y() < centre.y())
        t = 2 * M_PI - t;
    t = wrapped(t + M_PI / 2, 2 * M_PI);
    return qRadiansToDegrees(t);
}

void ResizerOverlay::rotateTo(const QPoint &position, Qt::KeyboardModifiers modifiers)
{
    // Only the difference of the two directions counts, so the selection does not jump to the
    // pointer at the start. If the press or the pointer lies exactly on the centre the result is
    // NaN, and the last angle is kept.
    double angle = angleAt(position) - angleAt(d->pressPos) + d->startAngle;
    if (!std::isfinite(angle))
        return;
    if (modifiers == Qt::NoModifier) {
        const long nearest = std::lround(angle);
        // Integer division drops the remainder towards zero, giving 45 for 47, which is less than
        // 5 away and snaps. An angle of 50 is exactly 5 away and stays. Holding a modifier key
        // turns the snapping off.
        const long step = (nearest / 45) * 45;
        if (std::fabs(angle - double(step)) < 5)
            angle = double(step);
    }
    setRotationAngle(angle);
}

bool ResizerOverlay::touchesBoundary(const QRectF &rect) const
{
    const QRectF &work = d->workingRect;
    return rect.left() <= work.left() || rect.top() <= work.top() || rect.right() >= work.right() ||
           rect.bottom() >= work.bottom();
}

QSizeF ResizerOverlay::availableSize(Operation op) const
{
    const QRectF &work = d->workingRect;
    const QRectF &start = d->startSelection;
    // The room is measured from the side or corner that stays put to the picture's border. In a
    // picture (0, 0, 400, 300), a selection (100, 100, 100, 50) dragged by its top left corner may
    // grow to 200 by 150. Edge drags get the full length of the other axis, because there the
    // selection grows to both sides. Other operations return an invalid size, which
    // constrainSize() takes as no limit.
    switch (op) {
    case TopLeft:
        return QSizeF(start.right() - work.left(), start.bottom() - work.top());
    case TopRight:
        return QSizeF(work.right() - start.left(), start.bottom() - work.top());
    case BottomLeft:
        return QSizeF(start.right() - work.left(), work.bottom() - start.top());
    case BottomRight:
        return QSizeF(work.right() - start.left(), work.bottom() - start.top());
    case Top:
        return QSizeF(work.width(), start.bottom() - work.top());
    case Bottom:
        return QSizeF(work.width(), work.bottom() - start.top());
    case Left:
        return QSizeF(start.right() - work.left(), work.height());
    case Right:
        return QSizeF(work.right() - start.left(), work.height());
    case Move:
        return work.size();
    default:
        return QSizeF();
    }
}

QSizeF ResizerOverlay::constrainSize(const QSizeF &size) const
{
    const double ratio = d->aspectRatio;
    const double side = minimumSide();
    // The smallest height is the minimum side and the width follows the ratio: with a side of 26
    // and a ratio of 2 this is 52 by 26.
    const QSizeF minimum(ratio == 0 || sameValue(ratio, 1) ? side : side * ratio, side);
    // A drag past the opposite side turns the size inside out; it then has the minimum's shape.
    const QSizeF shape = size.width() > 0 && size.height() > 0 ? size : minimum;
    const QSizeF available = availableSize(d->currentOperation);
    // The picture's limit is applied after the minimum and so wins over it. Scaling the shape into
    // the room shrinks both sides together: 300 by 150 with 200 by 150 available becomes 200 by
    // 100.
    QSizeF result = size.expandedTo(minimum);
    if (available.isValid())
        result = result.boundedTo(shape.scaled(available, Qt::KeepAspectRatio));
    // Only an aspect ratio reshapes the result; without one (0) the size keeps its own shape rather than
    // growing infinitely tall.
    if (ratio > 0 && !sameValue(result.width() / result.height(), ratio))
        result.setHeight(result.width() / ratio);
    return result;
}

void ResizerOverlay::resizeOrMove(const QPointF &delta, const QPointF &cursor)
{
    const QRectF &work = d->workingRect;
    const QRectF &start = d->startSelection;
    const Operation op = d->currentOperation;
    const double e = minimumSide();
    QRectF result = start;
    if (d->keepAspectRatio && d->aspectRatio > 0) {
        const double r = d->aspectRatio;
        // One axis drives the size and the other follows from the ratio. Corners use the
        // horizontal distance, so moving a corner handle straight up or down changes nothing.
        const double v = op == Top || op == Bottom ? delta.y() : delta.x();
        QSizeF size;
        switch (op) {
        case TopLeft:
        case BottomLeft:
        case Left:
            size = QSizeF(start.width() - v, start.height() - v / r);
            break;
        case TopRight:
        case BottomRight:
        case Right:
            // With a ratio of 2, a 100 by 50 selection dragged 20 to the right becomes 120 by 60.
            size = QSizeF(start.width() + v, start.height() + v / r);
            break;
        case Top:
            size = QSizeF(start.width() - v * r, start.height() - v);
            break;
        case Bottom:
            size = QSizeF(start.width() + v * r, start.height() + v);
            break;
        case Move:
            size = start.size();
            break;
        default:
            return;
        }
        size = constrainSize(size);
        const double dw = size.width() - start.width();
        const double dh = size.height() - start.height();
        // The corner is shifted by the growth so that the side opposite the handle stays in place.
        // An edge handle spreads the growth of the other axis evenly: 10 more in height on a drag
        // of the right edge moves the top up by 5.
        QPointF topLeft = start.topLeft();
        switch (op) {
        case TopLeft:
            topLeft -= QPointF(dw, dh);
            break;
        case TopRight:
            topLeft.ry() -= dh;
            break;
        case BottomLeft:
            topLeft.rx() -= dw;
            break;
        case Top:
            topLeft -= QPointF(dw / 2, dh);
            break;
        case Bottom:
            topLeft.rx() -= dw / 2;
            break;
        case Left:
            topLeft -= QPointF(dw, dh / 2);
            break;
        case Right:
            topLeft.ry() -= dh / 2;
            break;
        case Move:
            // A selection too large for the picture was shrunk above; half of the lost size is
            // added back to keep it centred on the dragged position.
            topLeft += delta - QPointF(std::min(dw, 0.0) / 2, std::min(dh, 0.0) / 2);
            break;
        default:
            break;
        }
        // Growth to both sides of an edge handle may cross the border even when the size fits, so
        // the rectangle is pushed back in without resizing it.
        result = shiftedInside(QRectF(topLeft, size), work);
        // The hint is sent when the pointer is outside the picture and the selection, stuck at a
        // border, no longer changes. It is sent once, and again only after the pointer has been
        // back inside or a new drag has begun.
        if (work.contains(cursor)) {
            d->aspectHintShown = false;
        } else if (sameRect(result, d->screenSelection) && touchesBoundary(result) && !d->aspectHintShown) {
            d->aspectHintShown = true;
            emit needFlashKeepAspectCheck();
        }
    } else if (op == Move) {
        // A selection that already lay at a border when the drag began slides along with its size
        // kept, so it can be pulled away from there whole.
        if (touchesBoundary(start)) {
            result = shiftedInside(start.translated(delta), work);
        } else {
            // Each edge is held on its own: a selection pushed against the border is squeezed.
            const double top = std::max(work.top(), std::min(start.top() + delta.y(), work.bottom() - e));
            // In a picture 400 wide with a minimum side of 26, a selection from 300 to 380 moved
            // by 50 gets the left edge 350 and the right edge 400, so its width falls from 80 to
            // 50. It cannot fall below 26.
            const double left = std::max(work.left(), std::min(start.left() + delta.x(), work.right() - e));
            const double bottom = std::max(std::min(start.bottom() + delta.y(), work.bottom()), work.top() + e);
            const double right = std::max(std::min(start.right() + delta.x(), work.right()), work.left() + e);
            result = QRectF(QPointF(left, top), QPointF(right, bottom));
        }
    } else {
        // Without a fixed ratio the dragged edges move independently. Each stops at the picture's
        // border on one side and at the minimum distance from the opposite edge on the other.
        if (op & (Top | TopLeft | TopRight))
            result.setTop(std::max(work.top(), std::min(start.top() + delta.y(), start.bottom() - e)));
        if (op & (Left | TopLeft | BottomLeft))
            result.setLeft(std::max(work.left(), std::min(start.left() + delta.x(), start.right() - e)));
        if (op & (Bottom | BottomLeft | BottomRight))
            result.setBottom(std::max(std::min(start.bottom() + delta.y(), work.bottom()), result.top() + e));
        if (op & (Right | TopRight | BottomRight))
            result.setRight(std::max(std::min(start.right() + delta.x(), work.right()), result.left() + e));
    }
    setScreenSelection(result);
}

QRectF ResizerOverlay::scaleRotated(const QPolygonF &corners, const QPointF &anchor, double scale) const
{
    QTransform scaling;
    scaling.translate(anchor.x(), anchor.y());
    scaling.scale(scale, scale);
    scaling.translate(-anchor.x(), -anchor.y());
    const QPolygonF scaled = scaling.map(corners);
    // Scaling about the anchor moves the centre, so the corners are turned back about the new
    // centre and not the old one. The bounding rectangle is then the upright selection that the
    // rest of the class stores.
    return rotationAbout(scaled.boundingRect().center(), -d->startAngle).map(scaled).boundingRect();
}

// Scales the whole selection about the point opposite the handle, so width and height change
// together on edge handles too. Anchor, handle point and corners are first turned to where they
// appear on screen, and the pointer is compared with them there.
void ResizerOverlay::resizeRotated(const QPointF &position)
{
    const QRectF &start = d->startSelection;
    const QPointF centre = start.center();
    QPointF anchor;
    QPointF grab;
    switch (d->currentOperation) {
    case TopLeft:
        anchor = start.bottomRight();
        grab = start.topLeft();
        break;
    case TopRight:
        anchor = start.bottomLeft();
        grab = start.topRight();
        break;
    case BottomLeft:
        anchor = start.topRight();
        grab = start.bottomLeft();
        break;
    case BottomRight:
        anchor = start.topLeft();
        grab = start.bottomRight();
        break;
    case Top:
        anchor = QPointF(centre.x(), start.bottom());
        grab = QPointF(centre.x(), start.top());
        break;
    case Left:
        anchor = QPointF(start.right(), centre.y());
        grab = QPointF(start.left(), centre.y());
        break;
    case Bottom:
        anchor = QPointF(centre.x(), start.top());
        grab = QPointF(centre.x(), start.bottom());
        break;
    case Right:
        anchor = QPointF(start.left(), centre.y());
        grab = QPointF(start.right(), centre.y());
        break;
    default:
        return;
    }
    const QTransform turn = rotationAbout(centre, d->startAngle);
    anchor = turn.map(anchor);
    grab = turn.map(grab);
    const QPolygonF corners = turn.map(QPolygonF(start));
    const QLineF mouseLine(anchor, position);
    const QLineF diagonal(anchor, grab);
    QLineF side = diagonal;
    if (d->currentOperation & Corners) {
        // The polygon made from a rectangle is closed and has five points, the last repeating the
        // first. The search finds an index from 0 to 3, so i + 1 is valid, while the neighbour
        // before index 0 has to be taken from index 3.
        const int i = corners.indexOf(anchor);
        if (i < 0)
            return;
        const QLineF sideA(anchor, corners.at(i == 0 ? 3 : i - 1));
        const QLineF sideB(anchor, corners.at(i + 1));
        // The side on the mouse's side of the diagonal.
        side = (diagonal.angleTo(sideA) > 180) == (diagonal.angleTo(mouseLine) > 180) ? sideA : sideB;
    }
    // The pointer's distance from the anchor, projected onto the side, against the side's length
    // gives the scale: 150 away at 60 degrees from a side of 100 reaches 75, a scale of 0.75. The
    // lower bound of one pixel stops a pointer dragged past the anchor from turning the selection
    // inside out.
    const double reach = std::max(1.0, mouseLine.length() * std::cos(qDegreesToRadians(mouseLine.angleTo(side))));
    QRectF result = scaleRotated(corners, anchor, reach / side.length());
    // Held within the minimum and the picture; the width alone then gives the scale, so the
    // selection keeps its shape.
    const QSizeF held = constrainSize(result.size());
    if (!sameSize(held, result.size()))
        result = scaleRotated(corners, anchor, held.width() / start.width());
    setScreenSelection(result);
}

QPoint ResizerOverlay::cursorPosition() const
{
    return mapFromGlobal(QCursor::pos());
}

void ResizerOverlay::mousePressEvent(QMouseEvent *event)
{
    // Another button pressed during a drag neither starts nor changes one.
    if (d->dragging) {
        event->ignore();
        return;
    }
    d->currentOperation = hitTest(event->pos());
    // A drag needs the left button alone, a selection and a handle under the pointer. Otherwise
    // the press is ignored and Qt offers it to the parent.
    if (event->buttons() == Qt::LeftButton && !d->screenSelection.isNull() && d->currentOperation != Noop) {
        d->dragging = true;
        d->pressPos = event->pos();
        d->startSelection = d->screenSelection;
        d->startAngle = d->rotationAngle;
        d->aspectHintShown = false;
        event->accept();
        emit changeStarted(d->currentOperation);
    } else {
        event->ignore();
    }
    updateCursor();
}

void ResizerOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (!d->dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    d->dragging = false;
    d->startAngle = 0;
    // Emitted before the hit test below replaces the operation, so listeners get the one that was
    // dragged. The dragging flag is already cleared by then.
    emit changeFinished(d->currentOperation);
    d->currentOperation = hitTest(event->pos());
    updateCursor();
}

void ResizerOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->dragging) {
        // Mouse tracking is on, so this also runs without a button pressed and keeps the cursor
        // matched to the handle underneath.
        d->currentOperation = hitTest(event->pos());
        updateCursor();
        event->ignore();
        return;
    }
    const Operation op = d->currentOperation;
    if (op == Noop)
        return;
    // Moving a turned selection still goes through the upright calculation, because shifting the
    // rectangle shifts its centre of rotation along with it. Only resizing needs the turned
    // geometry.
    if (op & Rotate)
        rotateTo(event->pos(), event->modifiers());
    else if (op == Move || animfuzzy::isZero(d->rotationAngle))
        resizeOrMove(event->pos() - d->pressPos, event->pos());
    else
        resizeRotated(event->pos());
    updateCursor();
    update();
}

void ResizerOverlay::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted, so this hands unused keys on to the parent; an arrow key that
    // moves the selection is accepted further down.
    event->ignore();
    if (d->dragging || !d->operations.testFlag(Move) || d->screenSelection.isNull())
        return;
    const int step = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier) ? 10 : 1;
    QPointF delta;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = QPointF(-step, 0);
        break;
    case Qt::Key_Up:
        delta = QPointF(0, -step);
        break;
    case Qt::Key_Right:
        delta = QPointF(step, 0);
        break;
    case Qt::Key_Down:
        delta = QPointF(0, step);
        break;
    default:
        return;
    }
    event->accept();
    const QPoint cursor = cursorPosition();
    // Plays the step as a drag from the present selection: resizeOrMove() reads the operation and
    // the starting rectangle from these fields. Afterwards the operation under the pointer is
    // restored for the cursor.
    d->currentOperation = Move;
    d->startSelection = d->screenSelection;
    resizeOrMove(delta, cursor);
    d->currentOperation = hitTest(cursor);
    updateCursor();
}

void ResizerOverlay::leaveEvent(QEvent *event)
{
    // During a drag the widget keeps receiving the mouse outside its area, so the operation must
    // survive until the release.
    if (!d->dragging) {
        d->currentOperation = Noop;
        updateCursor();
    }
    QWidget::leaveEvent(event);
}

void ResizerOverlay::updateCursor()
{
    const Operation op = d->currentOperation;
    if (op == Noop) {
        if (d->cursorSet) {
            unsetCursor();
            d->cursorSet = false;
        }
        return;
    }
    d->cursorSet = true;
    if (op == Move) {
        setCursor(customCursor(d->dragging ? ClosedHandCursor : OpenHandCursor));
        return;
    }
    const CursorPicture picture = cursorPictureOf(op);
    const double angle = wrapped(d->rotationAngle + picture.offset, 360);
    const double ratio = devicePixelRatioF();
    const QString path = QStringLiteral(":/mouse/%1%2")
                             .arg(QLatin1String(picture.name),
                                  devicePixelRatio() == 1 ? QStringLiteral(".svg") : QStringLiteral("_125+.svg"));
    // Path, angle and pixel ratio decide the picture, so a change in one of them makes a new key
    // and the cursor is drawn again.
    const QString key = QStringLiteral("%1 %2 %3").arg(path).arg(angle, 0, 'g', 12).arg(ratio, 0, 'g', 12);
    if (key != d->pictureCursorKey) {
        QSvgRenderer svg(path);
        const QSize size = svg.defaultSize();
        // Drawn in device pixels and given its ratio only afterwards: a 24 by 24 picture at ratio
        // 1.5 fills 36 by 36 pixels. The hot spot is in logical pixels and stays at (12, 12).
        const QSize pixels(qRound(size.width() * ratio), qRound(size.height() * ratio));
        QPixmap pixmap(pixels);
        pixmap.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the pixmap before
            // the cursor is made from it.
            QPainter painter(&pixmap);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.setTransform(rotationAbout(QPointF(pixels.width() / 2.0, pixels.height() / 2.0), angle));
            svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        pixmap.setDevicePixelRatio(ratio);
        d->pictureCursor = QCursor(pixmap, size.width() / 2, size.height() / 2);
        d->pictureCursorKey = key;
    }
    setCursor(d->pictureCursor);
}

void ResizerOverlay::paintEvent(QPaintEvent *)
{
    if (!d->operations)
        return;
    CPaintContext context(this);
    QPainter *painter = context.painter();
    const double ratio = context.devicePixelRatio();
    // Rounds a length to whole device pixels and returns it in logical units: at ratio 1.25, 3 is
    // 3.75 device pixels, rounded to 4, which is 3.2.
    const auto snap = [ratio](double v) { return nearestPixel(v * ratio) / ratio; };
    const Appearance &look = d->appearance;
    const QRectF work = snapRectToPixels(ratio, d->workingRect.toAlignedRect());
    const QRectF selection = snapRectToPixels(ratio, d->screenSelection.toAlignedRect());
    const bool rotated = !animfuzzy::isZero(d->rotationAngle);

    // Level edges lie on snapped pixels and stay sharp without smoothing; turned ones would show
    // steps.
    painter->setRenderHint(QPainter::Antialiasing, rotated);
    if (look.outsideColor.alpha() > 0) {
        // The picture stays level when the selection turns: only the selection is turned before it is
        // cut out of the shade, so that the shade covers the picture outside the selection and nothing
        // beyond the picture.
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(work);
        if (rotated) {
            QPainterPath cut;
            cut.addRect(selection);
            outside = outside.subtracted(d->rotation.map(cut));
        } else {
            // Under odd-even filling, a second rectangle inside the first becomes a hole in the
            // shade.
            outside.addRect(selection);
        }
        painter->fillPath(outside, look.outsideColor);
    }
    // Set after the shade, which was already given its turned shape. Combining with the present
    // transform keeps what the painter had, and frame and handles below are drawn as if the
    // selection were level.
    painter->setTransform(d->rotation, true);
    if (d->screenSelection.isNull())
        return;

    const double inset = snap(look.frameInset);
    painter->setPen(QPen(look.frameColor, snap(look.framePenWidth), Qt::PenStyle(look.framePenStyle), Qt::SquareCap,
                         Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    drawRectOutlined(painter, selection.adjusted(inset, inset, -inset, -inset));

    if (look.handlePenWidth > 0)
        painter->setPen(QPen(look.handlePenColor, snap(look.handlePenWidth)));
    else
        painter->setPen(Qt::NoPen);
    painter->setBrush(look.handleBrushColor);
    const double side = snap(look.handleSize);
    // Edge handles are thinner across the edge by the frame's width: a handle of 8 on a frame of 1
    // is 8 along the edge and 7 across.
    const double across = side - snap(look.framePenWidth);
    const double offset = snap(look.handleOffset);
    const QRectF box = selection.adjusted(offset, offset, -offset, -offset);
    const struct
    {
        Operation op;
        int alignment;
        QSizeF size;
    } handles[] = {
        {TopLeft, Qt::AlignLeft | Qt::AlignTop, QSizeF(side, side)},
        {BottomLeft, Qt::AlignLeft | Qt::AlignBottom, QSizeF(side, side)},
        {TopRight, Qt::AlignRight | Qt::AlignTop, QSizeF(side, side)},
        {BottomRight, Qt::AlignRight | Qt::AlignBottom, QSizeF(side, side)},
        {Top, Qt::AlignHCenter | Qt::AlignTop, QSizeF(side, across)},
        {Bottom, Qt::AlignHCenter | Qt::AlignBottom, QSizeF(side, across)},
        {Left, Qt::AlignLeft | Qt::AlignVCenter, QSizeF(across, side)},
        {Right, Qt::AlignRight | Qt::AlignVCenter, QSizeF(across, side)},
    };
    for (const auto &handle : handles) {
        // Tests the same flags as addHandle(), so a handle whose operation is switched off is
        // neither drawn nor grabbed. The rotate and move areas have no mark of their own and show
        // through the cursor.
        if (d->operations.testFlag(handle.op))
            drawRoundedRect(painter, alignRectF(handle.alignment, box, handle.size, false), look.handleRadius);
    }
}
