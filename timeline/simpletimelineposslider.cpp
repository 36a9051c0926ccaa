/*
 * Converts between slider steps and handle positions cell by cell, and keeps the widget sized and
 * placed to match. setBoundaries stores the list and derives the cell count from it, which
 * placement and positionFromValue then read. The pixel and time helpers wrap the two conversions
 * with a half-handle shift. The tile width and spacing read in applyStyle feed the same cell
 * width, so a style change also places the widget again.
 */
#include "timeline/simpletimelineposslider.h"

#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/dndvisualizer.h"

#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int kSliderStyle = 1059;
constexpr int kTileSize = 1007;
constexpr int kSpacingMetric = 1051;
constexpr int kVideoRowMargins = 1024;
constexpr int kRulerLineMetric = 1057;

// Linear from [a0, a1] onto [s0, s1], rounded half away from zero; a range of no width gives s0.
int mapRange(int x, int a0, int a1, int s0, int s1)
{
    if (a1 == a0)
        return s0;
    return s0 + qRound(double(x - a0) / double(a1 - a0) * double(s1 - s0));
}

} // namespace

SimpleTimelinePosSlider::SimpleTimelinePosSlider(QWidget *container)
    : TimeSlider(kSliderStyle, container, true)
{
    // The list keeps its leading 0 from here on, so the cell count, its size minus one, cannot go
    // negative.
    m_boundaries = {Time(0)};
    setRange(Time(0), Time(0));
    CSystemTools &tools = CSystemTools::instance();
    if (tools.mainWindow())
        followDrags();
    else
        connect(&tools, &CSystemTools::mainWindowCreated, this, [this](CWindow *) { followDrags(); });
    applyStyle();
}

SimpleTimelinePosSlider::~SimpleTimelinePosSlider() = default;

void SimpleTimelinePosSlider::followDrags()
{
    // The unique connection keeps one drag handler even if followDrags runs again.
    connect(DndVisualizer::instance(), &DndVisualizer::dragParamsChanged, this,
            &SimpleTimelinePosSlider::onDragParamsChanged, Qt::UniqueConnection);
}

void SimpleTimelinePosSlider::onDragParamsChanged(const DragParams &params)
{
    // A drag of library items or tiles goes to the rows under the playhead, never to its handle.
    setAttribute(Qt::WA_TransparentForMouseEvents, params.type != DndVisualizer::NoDrag);
}

void SimpleTimelinePosSlider::setBoundaries(const QVector<Time> &boundaries, const Time &value)
{
    if (boundaries == m_boundaries)
        return;
    m_boundaries = boundaries;
    if (m_boundaries.isEmpty() || m_boundaries.first() != Time(0))
        m_boundaries.prepend(Time(0));
    m_cellCount = m_boundaries.size() - 1;
    placeOverTiles();
    if (m_cellCount == 0)
        setRange(Time(0), Time(0));
    else if (maximum() != m_boundaries.last())
        setRange(Time(0), m_boundaries.last());
    // Set last, when the range and cells already describe the new list.
    setValueSilently(value);
}

Time SimpleTimelinePosSlider::timeAtPixel(int x) const
{
    const QSize handleSize = handle()->size();
    // Positions refer to the handle's centre, so half its width is added here and taken off again
    // in pixelAtTime.
    const int steps = valueFromPosition(QPoint(handleSize.width() / 2 + x, handleSize.height() / 2));
    return stepsToTime(steps);
}

int SimpleTimelinePosSlider::pixelAtTime(const Time &time) const
{
    return positionFromValue(timeToSteps(time)).x() - handle()->width() / 2;
}

QPair<int, int> SimpleTimelinePosSlider::segment(int i) const
{
    const auto stepsOf = [this](int index) {
        return index >= 0 && index < m_boundaries.size() ? timeToSteps(m_boundaries.at(index)) : 0;
    };
    return {stepsOf(i), stepsOf(i + 1)};
}

int SimpleTimelinePosSlider::valueFromPosition(const QPoint &pos) const
{
    const QPair<int, int> travel = handleTravel();
    const int t0 = travel.first;
    const int t1 = travel.second;
    const int x = std::max(t0, std::min(pos.x(), t1));
    // With 180 px tiles, spacing 1 and boundaries at steps 0, 100 and 400, x = t0 + 271 falls in
    // cell 1, which starts at t0 + 181; 90/181 of its 300 steps rounds to 149, giving 249.
    const int i = (x - t0) / cell();
    const int a0 = std::clamp(t0 + cell() * i, t0, t1);
    // At the far end of the travel i can equal the cell count; both edges then clamp to t1, and
    // mapRange returns the last boundary instead of sloping towards segment's 0.
    const int a1 = std::clamp(t0 + cell() * i + cell(), t0, t1);
    const QPair<int, int> s = segment(i);
    const int v = mapRange(x, a0, a1, s.first, s.second);
    return std::max(CSlider::minimum(), std::min(v, CSlider::maximum()));
}

QPoint SimpleTimelinePosSlider::positionFromValue(int value) const
{
    const Time t = stepsToTime(value);
    int i = m_cellCount;
    // A boundary's own time maps into the cell on its left, at that cell's right end.
    while (i > 0 && !(m_boundaries.at(i) < t))
        --i;
    const QPair<int, int> travel = handleTravel();
    const int c0 = std::clamp(travel.first + cell() * i, travel.first, travel.second);
    const int c1 = std::clamp(travel.first + cell() * i + cell(), travel.first, travel.second);
    const QPair<int, int> s = segment(i);
    const int v = std::max(CSlider::minimum(), std::min(value, CSlider::maximum()));
    // The inverse of the example above: step 249 lies 149/300 into cell 1, so 90 px past its left
    // edge. An empty segment yields that edge and avoids dividing by zero.
    const int x = s.second == s.first ? c0 : c0 + qRound(double(v - s.first) / double(s.second - s.first) * (c1 - c0));
    return QPoint(x, height() / 2);
}

void SimpleTimelinePosSlider::applyStyle()
{
    TimeSlider::applyStyle();
    // Without a palette the previous metrics stay in force, at first the defaults from the header.
    if (const Cpalette *palette = Cpalette::current()) {
        m_tileWidth = palette->defaultSize(kTileSize).width();
        m_spacing = palette->metric(kSpacingMetric);
        m_leftOffset = palette->margins(kVideoRowMargins).left();
        m_top = palette->metric(kRulerLineMetric) / 2;
    }
    placeOverTiles();
}

void SimpleTimelinePosSlider::placeOverTiles()
{
    if (m_cellCount == 0) {
        hide();
        return;
    }
    show();
    const int hw = handle()->width();
    setContentsMargins(0, 0, hw, 0);
    // Shifted left by half a handle so that the handle's centre, not its edge, can line up with
    // the first tile.
    move(m_leftOffset - hw / 2, m_top);
    setFixedWidth(cell() * m_cellCount + 2 * hw);
}
