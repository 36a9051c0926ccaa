/*
 * Keeps a window's shadow, drawn in a second window, in step with the window itself.
 * updateShadow() reads the window's geometry and state, and applyState() compares them with the
 * values applied last and either renders the picture again or only refreshes the opacity. That
 * opacity is the product of the fade's progress and the owner's opacity; each has its own setter,
 * and both end in updateAlpha(). When the native window appears or changes, createShadowWindow()
 * has to run before updateShadow(), which does nothing while there is no shadow window.
 */
#include "uilib/windows/cshadowpanel.h"

#include "uilib/anim/canimationprogress.h"
#include "uilib/anim/fuzzy.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cplatformintegration.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>

// Qt's own blur, the one QGraphicsBlurEffect uses.
void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace {

constexpr int kFadeInMs = 250;

// Two values that are both about zero count as the same even where equal() alone would tell them
// apart, so setting a progress of 0 over 0 is no change.
bool sameValue(double a, double b)
{
    return animfuzzy::equal(a, b) || (animfuzzy::isZero(a) && animfuzzy::isZero(b));
}

// The translucent window that shows the picture; it never takes focus or the pointer.
class ShadowWindow : public QWidget
{
public:
    // With Qt::Tool this is a top-level window although it has a parent. The parent link still
    // makes Qt delete it together with the owner.
    explicit ShadowWindow(QWidget *owner)
        : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("TavCustomShadowWindow"));
    }

    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Source mode replaces the pixels, alpha included. With the default mode a transparent
        // fill would change nothing, and the former picture could stay visible under the new one.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        if (!m_image.isNull())
            painter.drawImage(QPointF(0, 0), m_image);
    }

private:
    QImage m_image;
};

// Folds the shadow size (upper half), the offset (lower half) and the four radii into one number,
// so that applyState() finds a shape change with a single comparison. The different factors make
// the corner matter: a radius of 4 adds 124 at the top left but 3844 at the top right. The colour
// is not part of the key; its own signal leads straight to render().
quint64 shapeKeyOf(const CBorder *border)
{
    if (!border)
        return 0;
    const CornerRadii radii = border->cornerRadii();
    quint64 key = quint64(quint32(border->shadowSize())) << 32 | quint32(border->shadowOffset());
    key ^= quint64(radii.topLeft * 31 + radii.topRight * 961 + radii.bottomRight * 29791 + radii.bottomLeft * 923521)
           << 16;
    return key;
}

} // namespace

CShadowPanel::CShadowPanel(CPlatformIntegration *parent, QWidget *window, CBorder *border)
    : QObject(parent)
    , m_window(window)
    , m_border(border)
{
    // The fade never runs backwards (a hide drops it at once), so the backward timing only has to be
    // a valid one.
    m_fade = new CAnimationProgress(this, AnimationParams(QEasingCurve::InQuad, kFadeInMs, QEasingCurve::Linear,
                                                          kFadeInMs, QVariant(0.0), QVariant(1.0)));
    // Done before the connection below, so it does not reach setFadeProgress(); m_fadeProgress
    // starts at 0 anyway.
    m_fade->jumpToStart();
    connect(m_fade, &CAnimationProgress::progressChanged, this, &CShadowPanel::setFadeProgress);
    if (border) {
        connect(border, &CBorder::shadowColorChanged, this, [this] { render(); });
        // A new shape may alter the shadow size and with it the shadow window's rectangle, so this
        // takes the full path; a new colour only needs a new picture.
        connect(border, &CBorder::shapeChanged, this, [this] { updateShadow(); });
    }
    createShadowWindow();
}

CShadowPanel::~CShadowPanel()
{
    disconnect(m_opacityConnection);
    // The shadow window's parent is the window, not this panel, so it must be deleted here. If the
    // window went first, the QPointer is already null.
    delete m_shadowWindow;
}

QWidget *CShadowPanel::shadowWindow() const
{
    return m_shadowWindow;
}

// For example, size 9 at ratio 1.5 gives 13.5, rounded to 14, so a 100 x 50 rectangle becomes 128
// x 78.
QRect CShadowPanel::shadowRect(const QRect &windowDeviceRect, int shadowSize, double ratio)
{
    const int a = qRound(ratio * shadowSize);
    return windowDeviceRect.adjusted(-a, -a, a, a);
}

// Draws the outline as a black mask, blurs it, tints it through its alpha and finally cuts the
// outline out. The outline is found by going inwards from deviceSize: 240 x 140 with a shadow size
// of 20 at ratio 1 leaves 200 x 100 at (20, 20).
QImage CShadowPanel::shadowImage(QSize deviceSize, const CBorder *border, double ratio)
{
    if (!border || deviceSize.isEmpty())
        return QImage();
    const int w = deviceSize.width();
    const int h = deviceSize.height();
    const double b = border->shadowSize() * ratio;
    const QRectF outline(b, b, w - 2 * b, h - 2 * b);
    const CornerRadii radii = border->cornerRadii();
    const CornerRadii scaled(qRound(radii.topLeft * ratio), qRound(radii.topRight * ratio),
                             qRound(radii.bottomRight * ratio), qRound(radii.bottomLeft * ratio));
    const QPainterPath path = roundedRectPath(outline, scaled);

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Only the mask is moved by the offset. The cut at the end uses the path unmoved, where
        // the window really lies, so the shadow shows further on the side it is moved to.
        painter.fillPath(path.translated(0, border->shadowOffset() * ratio), Qt::black);
    }
    if (b > 0) {
        QImage blurred(image.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.fill(0);
        QPainter painter(&blurred);
        // The blur draws its result through a painter, hence the second image. Alpha alone is
        // enough, since the colour is put in afterwards.
        qt_blurImage(&painter, image, b, false, true);
        // Ended before the assignment, because QImage makes a deep copy of an image that is still
        // being painted on.
        painter.end();
        image = blurred;
    }
    if (image.size() != deviceSize)
        image = image.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    // SourceIn puts the shadow colour in place of the black and multiplies its alpha by the
    // mask's: a colour alpha of 128 over a mask alpha of 128 gives about 64.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), border->shadowColor());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(path, Qt::transparent);
    return image;
}

// Keeps the present shadow window if the native window is still the same one. Otherwise the stored
// state is cleared, so the next updateShadow() on a visible window counts as a first show, which
// renders and fades in.
void CShadowPanel::createShadowWindow()
{
    if (!m_window)
        return;
    QWindow *owner = m_window->windowHandle();
    if (owner == m_owner && m_shadowWindow)
        return;
    disconnect(m_opacityConnection);
    delete m_shadowWindow;
    m_image = QImage();
    m_deviceSize = QSize();
    m_logicalRect = QRect();
    m_shown = false;
    if (!m_border)
        return;
    m_owner = owner;
    if (!owner)
        return;
    m_opacityConnection = connect(owner, &QWindow::opacityChanged, this, &CShadowPanel::setWindowOpacity);
    m_shadowWindow = new ShadowWindow(m_window);
    // There is no picture yet, so this only stores the opacity; render() applies it later.
    setWindowOpacity(owner->opacity());
}

void CShadowPanel::updateShadow()
{
    if (!m_shadowWindow || !m_window)
        return;
    // Must be read before applyState(), which overwrites m_shown.
    const bool wasShown = m_shown;
    const bool visible = m_window->isVisible() && !m_window->isMinimized() && !m_window->isMaximized();
    const int size = m_border ? m_border->shadowSize() : 0;
    const QRect rect = m_window->geometry().adjusted(-size, -size, size, size);
    applyState(visible, rect, m_window->devicePixelRatioF());
    if (visible == wasShown)
        return;
    if (visible) {
        m_shadowWindow->show();
        // From the start every time: a fade cut short by a hide may rest with its clock at the end.
        m_fade->jumpToStart();
        m_fade->moveToEnd();
    } else {
        m_fade->jumpToStart();
        m_shadowWindow->hide();
    }
}

void CShadowPanel::applyState(bool visible, const QRect &logicalRect, double ratio)
{
    const bool moved = logicalRect.topLeft() != m_logicalRect.topLeft();
    const bool resized = logicalRect.size() != m_logicalRect.size();
    const bool ratioChanged = !sameValue(ratio, m_ratio);
    const quint64 shapeKey = shapeKeyOf(m_border);
    const bool shapeChanged = shapeKey != m_shapeKey;
    const bool visibilityChanged = visible != m_shown;
    if (!visibilityChanged && !moved && !resized && !ratioChanged && !shapeChanged)
        return;
    m_shown = visible;
    m_ratio = ratio;
    m_shapeKey = shapeKey;
    m_logicalRect = logicalRect;
    m_deviceSize = QSize(qRound(logicalRect.width() * ratio), qRound(logicalRect.height() * ratio));
    m_shadowWindow->setGeometry(logicalRect);

    // A resize while hidden does not render, since the next show does so in any case. A ratio or
    // shape change renders even when hidden, and a plain move takes the other branch.
    const bool renderAgain = (!visibilityChanged && visible && (resized || m_image.isNull())) ||
                             (visibilityChanged && visible) || ratioChanged || shapeChanged;
    if (renderAgain)
        render();
    else
        updateAlpha();
}

void CShadowPanel::render()
{
    m_image = shadowImage(m_deviceSize, m_border, m_ratio);
    // Makes the picture cover the window's logical size when painted: 1050 pixels at ratio 1.25
    // fill 840 units.
    m_image.setDevicePixelRatio(m_ratio);
    ++m_renderCount;
    if (auto *window = static_cast<ShadowWindow *>(m_shadowWindow.data()))
        window->setImage(m_image);
    updateAlpha();
}

void CShadowPanel::updateAlpha()
{
    if (!m_shadowWindow || m_image.isNull())
        return;
    m_alpha = qRound(m_windowOpacity * m_fadeProgress * 255.0);
    m_shadowWindow->setWindowOpacity(m_alpha / 255.0);
}

void CShadowPanel::setFadeProgress(double progress)
{
    if (sameValue(progress, m_fadeProgress))
        return;
    m_fadeProgress = progress;
    updateAlpha();
}

void CShadowPanel::setWindowOpacity(double opacity)
{
    if (sameValue(opacity, m_windowOpacity))
        return;
    m_windowOpacity = opacity;
    updateAlpha();
}
