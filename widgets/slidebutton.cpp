/*
 * Places a button between a rest rectangle centred on its target and the same rectangle moved by
 * the slide size. Hover, leave and show signals only restart a single-shot timer; when it fires,
 * updateSlide measures the target, decides on visibility and passes that to setVisible, which
 * drives the progress object and the fade. Each progress step runs placeAtProgress, which reads
 * the anchor that updateSlide stored last.
 */
#include "widgets/slidebutton.h"

#include "uilib/anim/canimationprogress.h"

#include <QTimer>

#include <cmath>

namespace {

constexpr int DefaultButtonStyleType = 10;

int interpolateEdge(int from, int to, double t)
{
    // qFuzzyCompare is no use against zero, so this end has an absolute tolerance. Both ends
    // return the exact edge; in between, 10 to 15 at 0.5 gives 12.
    if (std::abs(t) <= 1e-12)
        return from;
    if (qFuzzyCompare(t, 1.0))
        return to;
    // Truncated towards zero, as the int conversion does.
    return int(from + (to - from) * t);
}

QRect interpolateRect(const QRect &from, const QRect &to, double t)
{
    return QRect(QPoint(interpolateEdge(from.left(), to.left(), t), interpolateEdge(from.top(), to.top(), t)),
                 QPoint(interpolateEdge(from.right(), to.right(), t), interpolateEdge(from.bottom(), to.bottom(), t)));
}

} // namespace

SlideButton::SlideButton(QWidget *parent, CButton *target)
    : CButton(DefaultButtonStyleType, parent)
    , m_target(target)
    , m_hideTimer(new QTimer(this))
    , m_progress(new CAnimationProgress(this, AnimationParams()))
{
    // A pressed slide button keeps its look while the mouse moves.
    setHoldPressed(true);
    m_hideTimer->setSingleShot(true);
    // Even at zero the decision waits for the next turn of the event loop.
    m_hideTimer->setInterval(0);
    connect(this, &CWidgetBase::showed, this, &SlideButton::startHideTimer);
    connect(this, &CButton::leaved, this, &SlideButton::startHideTimer);
    if (target) {
        connect(target, &CButton::hovered, this, &SlideButton::startHideTimer);
        connect(target, &CButton::leaved, this, &SlideButton::startHideTimer);
    }
    connect(m_hideTimer, &QTimer::timeout, this, &SlideButton::updateSlide);
    connect(m_progress, &CAnimationProgress::progressChanged, this, &SlideButton::placeAtProgress);
}

SlideButton::~SlideButton() = default;

void SlideButton::setAnimation(const AnimationParams &params)
{
    setShowAnimation(params);
    m_progress->setParams(params);
}

void SlideButton::setHideDelay(int ms)
{
    m_hideTimer->setInterval(ms);
}

void SlideButton::setSlideSize(const QSize &size)
{
    m_slideSize = size;
}

void SlideButton::setSlideAllowed(bool allowed)
{
    m_slideAllowed = allowed;
    updateSlide();
}

void SlideButton::startHideTimer()
{
    m_hideTimer->start();
}

QTimer *SlideButton::hideTimer() const
{
    return m_hideTimer;
}

CAnimationProgress *SlideButton::slideProgress() const
{
    return m_progress;
}

void SlideButton::updateSlide()
{
    m_hideTimer->stop();
    if (!m_target)
        return;
    const QPoint centre(m_target->width() / 2, m_target->height() / 2);
    const QPoint global = m_target->mapToGlobal(centre);
    // A button without a parent is a window, whose geometry is already in global coordinates.
    m_anchor = parentWidget() ? parentWidget()->mapFromGlobal(global) : global;
    // The target may have moved since the last slide, so the current progress is placed again
    // around the new anchor.
    placeAtProgress();
    const bool targetVisible = m_target->isVisible();
    const bool show = m_slideAllowed && targetVisible && (isHovered() || m_target->isHovered() || isPressed());
    const bool animated = targetVisible && !m_target->isChecked();
    setVisible(show, animated);
}

void SlideButton::setVisible(bool visible, bool animated)
{
    const CAnimateionProp::Pos target = visible ? CAnimateionProp::End : CAnimateionProp::Start;
    if (animated)
        m_progress->moveTo(target);
    else
        m_progress->setPos(target, false);
    CButton::setVisible(visible, animated);
}

void SlideButton::placeAtProgress()
{
    // With the anchor at (100, 50) and a 20 by 10 button, rest starts at (90, 45); a negative
    // slide size moves it left or up.
    const QRect rest(m_anchor.x() - width() / 2, m_anchor.y() - height() / 2, width(), height());
    const QRect out = rest.translated(m_slideSize.width(), m_slideSize.height());
    setGeometry(interpolateRect(rest, out, m_progress->progress()));
}
