/*
 * Paints the strip from the animation's current value; the constructor only sets the animation up,
 * so its user has to start it and request the repaints.
 */
#include "widgets/splashprogressbar.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int BarHeight = 8;
constexpr int SweepMs = 2000;

} // namespace

SplashProgressBar::SplashProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(BarHeight);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(SweepMs);
    m_animation.setLoopCount(-1);
}

SplashProgressBar::~SplashProgressBar()
{
    m_animation.stop();
}

void SplashProgressBar::paintEvent(QPaintEvent *)
{
    const double x = m_animation.currentValue().toDouble() * width();
    // The gradient is one bar width long and mirrored beyond its ends, so the pattern repeats
    // every width: in a 400 pixel bar the highlight is at 200 both for 0 and for 1, and the loop
    // restarts without a jump.
    QLinearGradient gradient(QPointF(x, 0), QPointF(width() + x, 0));
    gradient.setSpread(QGradient::ReflectSpread);
    gradient.setColorAt(0.0, m_secondColor);
    gradient.setColorAt(0.5, m_firstColor);
    gradient.setColorAt(1.0, m_secondColor);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    const int radius = height() / 2;
    painter.drawRoundedRect(rect(), radius, radius);
}
