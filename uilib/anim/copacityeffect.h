#pragma once

#include <QGraphicsEffect>
#include <QList>
#include <QPixmap>
#include <QPointer>

// The graphics effect through which the library fades whole widgets (disabled fade, animated show and
// hide, the styled label). At full opacity it switches itself off so that an opaque widget is painted
// directly; while a show or hide animation runs it can keep the widget's picture cached, so that every
// frame of the fade reuses one source pixmap instead of repainting the widget.
//
// Scroll areas inside a cached widget would otherwise show a stale picture while they scroll: their
// viewports and scroll bars then carry a ForceRepaintEffect, which routes their own painting through
// the effect pipeline so that their updates invalidate the parent's cache.
class COpacityEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    class ForceRepaintEffect;

    // Parented to the widget and set as its graphics effect (the widget takes ownership); starts
    // disabled at opacity 1.
    explicit COpacityEffect(QWidget *widget);
    ~COpacityEffect() override;

    double opacity() const { return m_opacity; }
    // Clamped to 0..1 (NaN counts as 0); a value fuzzily equal to the present one changes nothing.
    void setOpacity(double opacity);

    // While auto enable is on (the default) the effect is enabled exactly while the opacity is not 1.
    bool autoEnable() const { return m_autoEnable; }
    void setAutoEnable(bool autoEnable) { m_autoEnable = autoEnable; }

    void beginCaching();
    void endCaching();
    bool isCaching() const { return m_caching; }

    // The effect a widget carries, or null when it carries none or one of another kind.
    static COpacityEffect *of(const QWidget *widget);

protected:
    void draw(QPainter *painter) override;

private:
    bool isCacheValid() const;
    void installRepaintEffects();

    QPointer<QWidget> m_widget;
    double m_opacity = 1.0;
    bool m_autoEnable = true;
    bool m_caching = false;
    QPoint m_cachedOffset;
    QPixmap m_cachedPixmap;
    // Guarded: a scroll area deleted during the fade takes its repaint effects with it.
    QList<QPointer<ForceRepaintEffect>> m_repaintEffects;
};

// Draws its widget unchanged; see COpacityEffect.
class COpacityEffect::ForceRepaintEffect : public QGraphicsEffect
{
public:
    explicit ForceRepaintEffect(QWidget *widget);
    ~ForceRepaintEffect() override;

    QWidget *widget() const { return m_widget; }

protected:
    void draw(QPainter *painter) override;

private:
    QPointer<QWidget> m_widget;
};
