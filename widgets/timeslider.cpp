/*
 * Lets a slider that counts in whole steps be set and read in exact times. Each exact time is kept
 * beside its step, because the conversion loses the remainder; the getters prefer the exact time
 * while it is valid. The base class's signals pass through handlers here: a change that did not
 * start in this class makes the exact time invalid, while the m_setting flags mark this class's
 * own changes so that the handlers keep it. A button lying between the two trim handles drags both
 * trims together, and state() and setState() read and restore the whole slider at once.
 */
#include "widgets/timeslider.h"

#include "foundation/timeformat.h"
#include "uilib/paint/cpaintcontext.h"
#include "widgets/handcursoreventfilter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Sets a flag for the length of a scope.
class FlagScope
{
public:
    // The end of the scope sets the flag to false and does not restore an earlier value, so scopes
    // on the same flag must follow one another and not nest.
    explicit FlagScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

// The tolerance absorbs floating-point error: 2.0 is whole, 1.25 is not.
bool isWholeRatio(double ratio)
{
    return std::abs(ratio - std::round(ratio)) <= 1e-12;
}

} // namespace

// Compares times, not steps, so two states that put the handles on the same steps can still
// differ.
bool TimeSlider::State::operator==(const State &other) const
{
    return minimum == other.minimum && maximum == other.maximum && value == other.value &&
           lowerTrim == other.lowerTrim && upperTrim == other.upperTrim &&
           maximumTrimDistance == other.maximumTrimDistance && trimEnabled == other.trimEnabled &&
           trimHandlesDisabled == other.trimHandlesDisabled && moveRangeVisible == other.moveRangeVisible &&
           valueOutsideTrimAllowed == other.valueOutsideTrimAllowed;
}

TimeSlider::MoveRangeButton::MoveRangeButton(TimeSlider *slider)
    : CButton(slider)
    , m_slider(slider)
{
    m_handCursor = new HandCursorEventFilter(this);
}

// The base class handles the event first, so that isPressed() already reflects the press.
// Positions are taken in the slider's coordinates because the button itself moves during the drag:
// a press at 120 and a move to 150 give 30 wherever the button is by then. An m_pressX of -1 means
// no drag, so a second mouse button does not start it anew.
bool TimeSlider::MoveRangeButton::event(QEvent *event)
{
    const bool result = CButton::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isPressed() && m_pressX == -1) {
            m_pressX = m_slider->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPos()).x();
            m_handCursor->setActive(true);
            m_slider->beginMoveRange();
        }
        break;
    case QEvent::MouseMove:
        if (m_pressX != -1)
            m_slider->dragMoveRange(m_slider->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPos()).x() -
                                    m_pressX);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressX = -1;
            m_handCursor->setActive(false);
            m_slider->endMoveRange();
        }
        break;
    default:
        break;
    }
    return result;
}

TimeSlider::TimeSlider(int styleType, QWidget *parent, bool skipStyle)
    : CSlider(styleType, Qt::Horizontal, parent, true)
{
    m_moveRangeButton = new MoveRangeButton(this);
    // Keeps the main handle on top, and so within reach of the mouse, where the two overlap.
    m_moveRangeButton->stackUnder(handle());
    m_moveRangeButton->hide();
    connectBaseSignals();
    if (!skipStyle)
        applyStyle();
}

TimeSlider::~TimeSlider() = default;

void TimeSlider::connectBaseSignals()
{
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { emit timeSliderPressed(value()); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { emit timeSliderReleased(value()); });
    connect(this, &QAbstractSlider::sliderMoved, this, [this](int steps) {
        // The step is now the only truth. The exact time is dropped before the signal, so that a
        // slot calling value() gets the new position.
        m_exactValue = Time::invalid();
        emit timeSliderMoved(stepsToTime(steps));
    });
    connect(this, &QAbstractSlider::valueChanged, this, &TimeSlider::onValueChanged);
    connect(this, &CSlider::lowerTrimMoved, this, [this](int steps) {
        m_exactLowerTrim = Time::invalid();
        emit timeLowerTrimMoved(stepsToTime(steps));
    });
    connect(this, &CSlider::upperTrimMoved, this, [this](int steps) {
        m_exactUpperTrim = Time::invalid();
        emit timeUpperTrimMoved(stepsToTime(steps));
    });
    connect(this, &CSlider::lowerTrimChanged, this, &TimeSlider::onLowerTrimChanged);
    connect(this, &CSlider::upperTrimChanged, this, &TimeSlider::onUpperTrimChanged);
    connect(this, &QAbstractSlider::rangeChanged, this, [this] {
        // Only a range set through the base class drops the exact ends; setRange() and setState()
        // raise the flag and keep theirs.
        if (m_settingRange)
            return;
        m_exactMinimum = Time::invalid();
        m_exactMaximum = Time::invalid();
    });
}

void TimeSlider::onValueChanged(int steps)
{
    // The change comes from setValue() or setState(), so the exact time goes out. With 1000 ticks
    // to a step, a time of 2500 sits on step 2 but is announced as 2500, not 2000.
    if (m_settingValue) {
        emit timeValueChanged(m_exactValue);
        return;
    }
    m_exactValue = Time::invalid();
    emit timeValueChanged(stepsToTime(steps));
}

// The trim signals carry the step even while an exact trim is held.
void TimeSlider::onLowerTrimChanged(int steps)
{
    // While setState() holds the flag, it writes the text and places the button itself.
    if (!m_settingLowerTrim) {
        m_exactLowerTrim = Time::invalid();
        updateLowerTrimText(stepsToTime(steps));
        placeMoveRangeButton();
    }
    emit timeLowerTrimChanged(stepsToTime(steps));
}

void TimeSlider::onUpperTrimChanged(int steps)
{
    if (!m_settingUpperTrim) {
        m_exactUpperTrim = Time::invalid();
        updateUpperTrimText(stepsToTime(steps));
        placeMoveRangeButton();
    }
    emit timeUpperTrimChanged(stepsToTime(steps));
}

int TimeSlider::timeToSteps(const Time &time) const
{
    // Integer division drops the remainder: with 1000 ticks to a step, 2999 becomes step 2, which
    // converts back to 2000.
    return int(time.ticks() / m_ticksPerStep);
}

Time TimeSlider::stepsToTime(int steps) const
{
    return Time(qint64(steps) * m_ticksPerStep);
}

Time TimeSlider::value() const
{
    // Uses the slider's position, which can run ahead of the base class's value during a drag when
    // tracking is off.
    return m_exactValue.isValid() ? m_exactValue : stepsToTime(sliderPosition());
}

Time TimeSlider::minimum() const
{
    return m_exactMinimum.isValid() ? m_exactMinimum : stepsToTime(CSlider::minimum());
}

Time TimeSlider::maximum() const
{
    return m_exactMaximum.isValid() ? m_exactMaximum : stepsToTime(CSlider::maximum());
}

Time TimeSlider::mappedMinimum() const
{
    return stepsToTime(boundedMinimum());
}

Time TimeSlider::mappedMaximum() const
{
    return stepsToTime(boundedMaximum());
}

// Each end is decided on its own: after one trim is dragged, the other still returns its exact
// time.
QPair<Time, Time> TimeSlider::trimRange()
{
    const QPair<int, int> steps = CSlider::trimRange();
    return {m_exactLowerTrim.isValid() ? m_exactLowerTrim : stepsToTime(steps.first),
            m_exactUpperTrim.isValid() ? m_exactUpperTrim : stepsToTime(steps.second)};
}

TimeSlider::State TimeSlider::state()
{
    State state;
    state.minimum = minimum();
    state.maximum = maximum();
    state.value = value();
    const QPair<Time, Time> trims = trimRange();
    state.lowerTrim = trims.first;
    state.upperTrim = trims.second;
    state.maximumTrimDistance = stepsToTime(maximumTrimDistance());
    state.trimEnabled = isTrimEnabled();
    // Reading one handle is enough for setState(), which enables or disables both together.
    state.trimHandlesDisabled = !lowerTrimHandle()->isEnabled();
    state.moveRangeVisible = m_moveRangeVisible;
    state.valueOutsideTrimAllowed = isValueOutsideTrimAllowed();
    return state;
}

void TimeSlider::setValue(const Time &time)
{
    FlagScope setting(m_settingValue);
    // Stored before the base call, because onValueChanged() runs inside that call and passes this
    // time on.
    m_exactValue = time;
    CSlider::setValue(timeToSteps(time));
}

// No flag is raised here, so the exact time survives only as long as the base call emits no
// valueChanged; that signal would make onValueChanged() drop it.
void TimeSlider::setValueSilently(const Time &time)
{
    m_exactValue = time;
    CSlider::setValueSilently(timeToSteps(time));
}

void TimeSlider::setRange(const Time &minimum, const Time &maximum)
{
    // Keeps the rangeChanged handler from discarding the two ends stored below.
    FlagScope setting(m_settingRange);
    m_exactMinimum = minimum;
    m_exactMaximum = maximum;
    CSlider::setRange(timeToSteps(minimum), timeToSteps(maximum));
}

void TimeSlider::setSingleStep(const Time &step)
{
    // A time shorter than one step becomes 0 steps.
    CSlider::setSingleStep(timeToSteps(step));
}

void TimeSlider::setPageStep(const Time &step)
{
    CSlider::setPageStep(timeToSteps(step));
}

void TimeSlider::setMinimumTrimDistance(const Time &distance)
{
    CSlider::setMinimumTrimDistance(timeToSteps(distance));
}

// Trimming is switched off before the values change and switched on after them, so the trim parts
// do not show half-set values. Between beginChange() and endChange() the range goes first, since
// QAbstractSlider bounds a value to the range in force, then the value, then the trims.
void TimeSlider::setState(const State &state)
{
    if (!state.trimEnabled) {
        setTrimEnabled(false);
        m_moveRangeButton->hide();
    }
    beginChange();
    {
        FlagScope setting(m_settingRange);
        m_exactMinimum = state.minimum;
        m_exactMaximum = state.maximum;
        CSlider::setRange(timeToSteps(state.minimum), timeToSteps(state.maximum));
    }
    {
        FlagScope setting(m_settingValue);
        m_exactValue = state.value;
        CSlider::setValue(timeToSteps(state.value));
    }
    {
        FlagScope lower(m_settingLowerTrim);
        FlagScope upper(m_settingUpperTrim);
        m_exactLowerTrim = state.lowerTrim;
        m_exactUpperTrim = state.upperTrim;
        CSlider::setTrimRange(timeToSteps(state.lowerTrim), timeToSteps(state.upperTrim));
        // The change handlers skip the texts and the button while the flags are up, so both are
        // brought up to date here.
        updateLowerTrimText(m_exactLowerTrim);
        updateUpperTrimText(m_exactUpperTrim);
        placeMoveRangeButton();
    }
    setMaximumTrimDistance(timeToSteps(state.maximumTrimDistance));
    lowerTrimHandle()->setEnabled(!state.trimHandlesDisabled);
    upperTrimHandle()->setEnabled(!state.trimHandlesDisabled);
    m_moveRangeVisible = state.moveRangeVisible;
    setValueOutsideTrimAllowed(state.valueOutsideTrimAllowed);
    {
        // The batch signals what differs from before it; the relays pass the exact times on.
        FlagScope range(m_settingRange);
        // The flags raised earlier fell at the end of their blocks. They must be up again here, or
        // the handlers would take the batch's signals for outside changes and drop the exact times
        // just stored.
        FlagScope value(m_settingValue);
        FlagScope lower(m_settingLowerTrim);
        FlagScope upper(m_settingUpperTrim);
        endChange();
    }
    if (state.trimEnabled) {
        setTrimEnabled(true);
        placeMoveRangeButton();
        m_moveRangeButton->setVisible(m_moveRangeVisible);
    }
}

// The time from the start of the range, in the two parts the handle shows: "mm:ss" and ".t".
void TimeSlider::updateLowerTrimText(const Time &time)
{
    // Counted from the start of the range: with a minimum of 10 s, a trim at 12.5 s is shown as
    // 2.5 s. A trim before the minimum is shown as zero.
    Time offset = time - minimum();
    if (offset < Time(0))
        offset = Time(0);
    const QPair<QString, QString> parts = formatTimeParts(offset);
    CButton *trim = lowerTrimHandle();
    trim->setText(parts.first);
    trim->setSecondText(QLatin1Char('.') + parts.second);
}

void TimeSlider::updateUpperTrimText(const Time &time)
{
    const QPair<QString, QString> parts = formatTimeParts(time - minimum());
    CButton *trim = upperTrimHandle();
    trim->setText(parts.first);
    trim->setSecondText(QLatin1Char('.') + parts.second);
}

// Fits the button between the trim handles. A QRect made from two points includes both: with the
// handles at 100 and 200 the area covers 100 to 200, and the button gets 101 to 198 on a whole
// ratio or 101 to 199 on a fractional one. It reads the base class's steps, not the exact trims.
void TimeSlider::placeMoveRangeButton()
{
    const QPair<int, int> steps = CSlider::trimRange();
    const int lowerX = positionFromValue(steps.first).x();
    const int upperX = positionFromValue(steps.second).x();
    const int height = m_moveRangeButton->height();
    const int top = (this->height() - height) / 2;
    // Clear of the handles' centre lines; on a fractional ratio one pixel already rounds clear.
    const int rightInset = isWholeRatio(devicePixelRatioF()) ? 2 : 1;
    const QRect area(QPoint(lowerX, top), QPoint(upperX, top + height - 1));
    m_moveRangeButton->setGeometry(area.adjusted(1, 0, -rightInset, 0));
}

// Remembers the trims and the button's place at the press. Each later move is worked out from
// these, so rounding does not add up over a long drag.
void TimeSlider::beginMoveRange()
{
    m_pressTrimRange = trimRange();
    m_pressButtonX = m_moveRangeButton->x();
    emit moveRangePressed(m_pressTrimRange.first);
}

void TimeSlider::dragMoveRange(int dx)
{
    const Time pressLower = m_pressTrimRange.first;
    const Time pressUpper = m_pressTrimRange.second;
    Time newLower = stepsToTime(valueFromPosition(QPoint(m_pressButtonX + dx, 0)));
    // Taken as a positive length whichever trim is the larger.
    const Time length = pressUpper > pressLower ? pressUpper - pressLower : pressLower - pressUpper;
    // The range keeps its length: against the maximum its lower end stops at maximum - length.
    if (newLower > maximum() - length)
        newLower = maximum() - length;
    const Time delta = newLower - pressLower;
    const Time lower = pressLower + delta;
    const Time upper = std::min(pressUpper + delta, maximum());

    const bool animated = isHandleAnimated();
    // Switched off so that the handles go straight to the new place; the earlier setting is put
    // back below.
    setHandleAnimated(false);
    // Stored directly, with the texts, because the handlers for changed trims would drop the exact
    // times and fall back to whole steps.
    m_exactLowerTrim = lower;
    m_exactUpperTrim = upper;
    updateLowerTrimText(lower);
    updateUpperTrimText(upper);
    placeMoveRangeButton();
    setTrimRangeSilently(timeToSteps(lower), timeToSteps(upper));
    // The placement reads the base class's steps, so it has to follow the call that sets them.
    placeMoveRangeButton();
    setHandleAnimated(animated);
    emit moveRangeMoved(newLower);
}

void TimeSlider::endMoveRange()
{
    m_pressButtonX = -1;
    // Read again, so that the release reports where the lower trim ended up, not where it was
    // pressed.
    m_pressTrimRange = trimRange();
    emit moveRangeReleased(m_pressTrimRange.first);
}

void TimeSlider::drawGroove(CPaintContext &context, const QRectF &groove, const QColor &grooveColor, const QRectF &fill,
                            const QColor &fillColor)
{
    if (!isTrimEnabled()) {
        CSlider::drawGroove(context, groove, grooveColor, fill, fillColor);
        return;
    }
    const double ratio = context.devicePixelRatio();
    // Rounds to whole device pixels: at ratio 1.5 a length of 3 is 4.5 pixels, rounded to 5, which
    // is about 3.33 again in slider units.
    const auto snap = [ratio](double length) { return std::round(length * ratio) / ratio; };
    // The main handle splits the trimmed part into what has played and what remains; a handle
    // outside the trims (when allowed) leaves the whole part on one side.
    const double x = std::max(fill.left(), std::min(double(positionFromValue(sliderPosition()).x()), fill.right()));
    QRectF played = fill;
    played.setRight(x);
    QRectF remaining = fill;
    remaining.setLeft(x);

    const QSize mark = markSize();
    const double half = snap(mark.width() * 0.5);
    const double width = snap(mark.width());
    const double height = snap(mark.height());
    const double top = snap(groove.center().y() - height * 0.5);
    // Moved back by half its width, so that the mark is centred on the end of the fill.
    const QRectF leftMark(snap(fill.left()) - half, top, width, height);
    const QRectF rightMark(snap(fill.right()) - half, top, width, height);

    QColor playedColor = fillColor;
    // The played part is darkened only while the move button is hidden. When nothing has played,
    // the left mark keeps the plain fill colour, like the right one.
    if (!m_moveRangeButton->isVisibleTo(this) && !played.isEmpty())
        playedColor = fillColor.darker(150);

    QPainter *painter = context.painter();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(groove, grooveColor);
    painter->fillRect(leftMark, playedColor);
    painter->fillRect(played, playedColor);
    painter->fillRect(rightMark, fillColor);
    painter->fillRect(remaining, fillColor);
}

void TimeSlider::keyPressEvent(QKeyEvent *event)
{
    // Space belongs to the player (play and pause), not to the slider.
    if (event->key() == Qt::Key_Space) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    CSlider::keyPressEvent(event);
}

void TimeSlider::resizeEvent(QResizeEvent *event)
{
    CSlider::resizeEvent(event);
    // A new width moves the handles' pixels while the steps stay the same, so no trim signal would
    // place the button.
    placeMoveRangeButton();
}
