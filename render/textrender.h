#pragma once

#include "render/textglow.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

// Draws the text of one title into a transparent, premultiplied picture the size of the output frame:
// a background box, a soft glow and the glyphs (solid or per-line gradient fill, optional outline),
// placed by an alignment inside a margin. The picture comes back mirrored vertically, in the row
// order the texture upload expects.
//
// Sizes are in design units of 1/1024 of the longer output side, so a title keeps its proportions at
// every output size. The factory and the text layer set the public fields between construction and
// render(); the text layer reads textRect afterwards.
//
// Glow: the glyph coverage is spread with the weight 1 - (d / (r^2 + 1))^2 over the disc of radius r
// (d the squared distance in pixels), normalised by the kernel's total. For r above
// kExactGlowRadius the spreading runs on a grid coarsened by f = round(r / kExactGlowRadius), where
// the same kernel has about kExactGlowRadius cells of radius, and the result is interpolated back
// bilinearly: the glow of a 4K title then costs milliseconds instead of seconds. The glow is smooth
// over r pixels, so the coarse grid stays within 2 alpha levels of the exact sum (tested); its reach
// may pass r by up to two cells, where the exact weights are already near zero.
class TextRender
{
public:
    static constexpr int kExactGlowRadius = 12;

    TextRender(const QString &text, const QSize &outputSize);
    virtual ~TextRender();

    TextRender(const TextRender &) = delete;
    TextRender &operator=(const TextRender &) = delete;

    void setFontSize(double size) { fontSize = size; }
    void render(QImage &output);

    // The glow picture (ARGB32, not premultiplied) of a coverage mask drawn in opaque black with the
    // glyphs in any other colour; pixels within pixelRadius of the edge spread nothing.
    static QImage glowImage(const QImage &mask, int pixelRadius, const QColor &color);
    // A brush whose gradient coordinates (fractions) are mapped onto rect; other brushes unchanged.
    static QBrush mapGradientToRect(const QBrush &brush, const QRectF &rect);

    QStringList lines;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    QRectF textRect;
    Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    bool wrap = true;
    QBrush backgroundBrush;
    QBrush textBrush;
    QPen outlinePen = QPen(Qt::NoPen);
    QFont font;
    double fontSize = 0.0;
    QSize outputSize;
    double scale = 1.0;
    TextGlow glow;
    double textScale = 1.0;

private:
    QSizeF layoutText(const QSizeF &available);
    void drawText(QPainter &painter, const QPointF &offset) const;
    void drawGlow(QPainter &painter, const QPointF &offset) const;
};
