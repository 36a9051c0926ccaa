/*
 * Paints a widget at reduced opacity by drawing its picture through a graphics effect.
 * setOpacity() stores the value and asks for a repaint, and draw() fetches the picture and blends
 * it. Between beginCaching() and endCaching(), draw() reuses one picture for as long as the widget
 * keeps its size, so changes of content do not show until caching ends. During that time visible
 * scroll areas inside the widget carry a ForceRepaintEffect on their viewport and bars, which
 * endCaching() takes off.
 */
#include "uilib/anim/copacityeffect.h"

#include "uilib/anim/fuzzy.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

COpacityEffect::COpacityEffect(QWidget *widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
{
    setEnabled(false);
    // The widget takes ownership and deletes the effect it had before, so callers look at
    // graphicsEffect() first.
    if (widget)
        widget->setGraphicsEffect(this);
}

COpacityEffect::~COpacityEffect() = default;

COpacityEffect *COpacityEffect::of(const QWidget *widget)
{
    return widget ? qobject_cast<COpacityEffect *>(widget->graphicsEffect()) : nullptr;
}

void COpacityEffect::setOpacity(double opacity)
{
    // "Not above 0" also catches NaN, which compares false with everything.
    const double clamped = opacity > 1.0 ? 1.0 : (opacity > 0.0 ? opacity : 0.0);
    if (animfuzzy::equal(m_opacity, clamped))
        return;
    m_opacity = clamped;
    // At full opacity the effect switches off and the widget paints directly, without the detour
    // through a pixmap.
    if (m_autoEnable)
        setEnabled(!animfuzzy::equal(m_opacity, 1.0));
    update();
}

void COpacityEffect::draw(QPainter *painter)
{
    if (m_opacity <= animfuzzy::zero)
        return;

    QPoint offset;
    QPixmap pixmap;
    if (m_caching) {
        if (!isCacheValid())
            m_cachedPixmap = sourcePixmap(Qt::LogicalCoordinates, &m_cachedOffset, QGraphicsEffect::NoPad);
        pixmap = m_cachedPixmap;
        offset = m_cachedOffset;
    }
    // Reached without caching, and also when the cached picture came back null.
    if (pixmap.isNull())
        pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;

    // The picture is in the widget's own coordinates and the painter is already translated to the
    // widget's place in what it paints (its window's backing store, or a grab).
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(m_opacity);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

bool COpacityEffect::isCacheValid() const
{
    if (!m_widget || m_cachedPixmap.isNull())
        return false;
    // The picture is taken in the widget's own coordinates: moving the widget keeps it valid.
    const QRectF expected = boundingRectFor(QRectF(QPointF(0, 0), QSizeF(m_widget->size())));
    // Pixmap sizes are in device pixels: 300 pixels at a ratio of 1.5 are 200 logical units,
    // comparable with the widget's size.
    const double ratio = m_cachedPixmap.devicePixelRatio();
    const QSizeF cachedSize(std::lround(m_cachedPixmap.width() / ratio), std::lround(m_cachedPixmap.height() / ratio));
    const QRectF cached(QPointF(m_cachedOffset), cachedSize);
    return animfuzzy::equal(expected.x(), cached.x()) && animfuzzy::equal(expected.y(), cached.y()) &&
           animfuzzy::equal(expected.width(), cached.width()) && animfuzzy::equal(expected.height(), cached.height());
}

void COpacityEffect::beginCaching()
{
    // A second call while caching would put another effect on each part, so it is ignored.
    if (!m_widget || m_caching)
        return;
    m_caching = true;
    m_cachedPixmap = QPixmap();
    installRepaintEffects();
}

void COpacityEffect::installRepaintEffects()
{
    const auto areas = m_widget->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        // Asked relative to m_widget, since the widget itself may still be hidden when a show
        // begins.
        if (!area->isVisibleTo(m_widget))
            continue;
        auto track = [this](QWidget *part) {
            if (part)
                m_repaintEffects.append(new ForceRepaintEffect(part));
        };
        track(area->viewport());
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            track(area->horizontalScrollBar());
        if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            track(area->verticalScrollBar());
    }
}

void COpacityEffect::endCaching()
{
    if (!m_caching)
        return;
    m_caching = false;
    m_cachedPixmap = QPixmap();
    while (!m_repaintEffects.isEmpty()) {
        const QPointer<ForceRepaintEffect> effect = m_repaintEffects.takeLast();
        if (!effect)
            continue; // went with its widget
        // The widget owns its effect: removing it from a living widget deletes it.
        QWidget *part = effect->widget();
        // An effect that is no longer installed on its part is not deleted by the part, so it is
        // deleted separately.
        if (part && part->graphicsEffect() == effect)
            part->setGraphicsEffect(nullptr);
        else
            effect->deleteLater();
    }
}

// widget must not be null; track() checks this before creating the effect.
COpacityEffect::ForceRepaintEffect::ForceRepaintEffect(QWidget *widget)
    : QGraphicsEffect(widget)
    , m_widget(widget)
{
    widget->setGraphicsEffect(this);
}

COpacityEffect::ForceRepaintEffect::~ForceRepaintEffect() = default;

// Paints the part unchanged, only by way of a pixmap.
void COpacityEffect::ForceRepaintEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->drawPixmap(offset, pixmap);
}
