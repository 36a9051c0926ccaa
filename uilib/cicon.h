#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <Qt>

struct CAnimationState;
class QPainter;
class QRect;

// A picture of the user interface that draws itself in eight interaction states at any device pixel
// ratio, optionally recoloured with one colour, and that can blend its state images by a widget's
// state animation. Icons come from CIconRepo by name; the file-backed kinds are CIconStandard (raster
// files per state and scale) and CIconCustom (SVG files per state). GUI thread only.
class CIcon
{
public:
    enum State : quint32 {
        Normal = 1,
        Hover = 2,
        Pressed = 4,
        Disabled = 8,
        Checked = 16,
        CheckedHover = 32,
        CheckedPressed = 64,
        CheckedDisabled = 128,
    };

    CIcon() = default;
    virtual ~CIcon();
    CIcon(const CIcon &) = delete;
    CIcon &operator=(const CIcon &) = delete;

    virtual bool isValid() const = 0;
    // The image of one state; a transparent pixmap in this base (null when no size is known).
    virtual QPixmap pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const;
    // The resting image with the hover or press image cross-faded over it, faded when disabled.
    virtual QPixmap animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                                   const CAnimationState &state) const;

    // Draws one state placed in the rectangle by the alignment; at a fractional ratio the top-left
    // lands on a whole device pixel.
    void paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QSize &size, const QColor &color,
               quint32 state) const;
    void paintAnimated(QPainter *painter, const QRect &rect, Qt::Alignment alignment, const QSize &size,
                       const QColor &color, const CAnimationState &state) const;

    QSize defaultSize() const { return m_defaultSize; }
    void setDefaultSize(const QSize &size) { m_defaultSize = size; }
    // The name the icon is registered under; empty until it loaded.
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // The state an image of `state` is taken from when the icon has none of its own (0 for Normal).
    static quint32 fallbackState(quint32 state);
    // The states in the order they are loaded.
    static const quint32 kStates[8];

protected:
    QSize logicalSize(const QSize &size) const { return size.isValid() ? size : m_defaultSize; }

private:
    QSize m_defaultSize;
    QString m_name;
};

// Stands for a name without a file: draws nothing.
class CIconNone : public CIcon
{
public:
    bool isValid() const override { return false; }
};
