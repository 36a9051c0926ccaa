/*
 * Keeps a free-standing scroll bar and a scroll area's own bar in step. Binding finds the area's
 * bar, copies its state, switches it off in the layout and connects both directions. Each range
 * change is also turned into an availability signal, and the mode decides whether the bar then
 * hides or paints nothing.
 */
#include "uilib/scroll/cscrollbar.h"

#include "uilib/style/cmenudraw.h"
#include "uilib/style/cpalette.h"

#include <QAbstractScrollArea>

CScrollBar::CScrollBar(int styleType, Qt::Orientation orientation, int mode, QWidget *parent, bool skipStyle)
    : QScrollBar(orientation, parent)
    , CDrawable(styleType)
    , m_mode(mode)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("qt_horizontal_scroll_bar")
                                                : QStringLiteral("qt_vertical_scroll_bar"));
    // QScrollBar declares itself opaque; with that off, Qt paints what lies behind first, which a
    // bar that may paint nothing depends on.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    new CMenuDraw(this, 41);
    connect(this, &QAbstractSlider::rangeChanged, this, &CScrollBar::updateAvailability);
    if (!skipStyle && hasStyleType())
        CScrollBar::applyStyle();
}

CScrollBar::CScrollBar(int styleType, QAbstractScrollArea *area, Qt::Orientation orientation, int mode,
                       QWidget *parent, bool skipStyle)
    : CScrollBar(styleType, orientation, mode, parent, skipStyle)
{
    bindTo(area);
}

CScrollBar::~CScrollBar() = default;

void CScrollBar::applyStyle()
{
    Cpalette::current()->applyScrollBar(this, styleType());
}

// Runs on every range change, so listeners can be told the same availability several times.
void CScrollBar::updateAvailability()
{
    const bool available = isScrollAvailable();
    if (m_mode == HiddenWhenUnavailable)
        setVisible(available);
    emit scrollAvailableChanged(available);
}

void CScrollBar::bindTo(QAbstractScrollArea *area)
{
    if (!area)
        return;
    m_areaBar = orientation() == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    copyFromAreaBar();
    if (orientation() == Qt::Horizontal)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!m_areaBar)
        return;
    // The two directions do not loop, since QAbstractSlider emits valueChanged only when the value
    // really differs.
    connect(this, &QAbstractSlider::valueChanged, m_areaBar.data(), &QAbstractSlider::setValue);
    connect(m_areaBar.data(), &QAbstractSlider::rangeChanged, this, &CScrollBar::copyFromAreaBar);
    connect(m_areaBar.data(), &QAbstractSlider::valueChanged, this, &CScrollBar::copyFromAreaBar);
}

void CScrollBar::copyFromAreaBar()
{
    if (!m_areaBar)
        return;
    setOrientation(m_areaBar->orientation());
    setMinimum(m_areaBar->minimum());
    setMaximum(m_areaBar->maximum());
    setSingleStep(m_areaBar->singleStep());
    setPageStep(m_areaBar->pageStep());
    // Set last because QAbstractSlider clamps to its range: 300 set while the range is still 0 to
    // 99 would become 99 and be sent back to the area.
    setValue(m_areaBar->value());
}

void CScrollBar::paintEvent(QPaintEvent *event)
{
    if (m_mode == EmptyWhenUnavailable && !isScrollAvailable())
        return;
    QScrollBar::paintEvent(event);
}

void CScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    // Qt has no signal for changed steps, so they are picked up here as well as on range and value
    // changes.
    copyFromAreaBar();
}
