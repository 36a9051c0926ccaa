#pragma once

#include "uilib/widgets/cbutton.h"

#include <QColor>

// A colour swatch: the colour fills the button through its border colours, a transparent colour shows
// a checkerboard, and a missing (invalid) colour a crossed frame and a disabled button. Hover and
// press are drawn as thin frames over the swatch. Clicking does nothing by itself: the owner opens
// the colour dialog.
class ColorButton : public CButton
{
    Q_OBJECT

public:
    ColorButton(const QColor &color, const QSize &fixedSize, QWidget *parent = nullptr);
    ~ColorButton() override;

    QColor color() const { return m_color; }
    // Emits colorChanged when the colour differs.
    void setColor(const QColor &color);
    void retranslate();

    void paint(CPaintContext &context) override;

signals:
    void colorChanged(QColor color);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColor();
    void paintCheckerboard(QPainter *painter, const QRectF &rect, double lineWidth) const;
    void paintCross(QPainter *painter, const QRectF &rect, double lineWidth) const;
    void paintHoverFrames(QPainter *painter, const QRectF &rect, double lineWidth, double progress) const;

    QColor m_color;
};
