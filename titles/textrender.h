#pragma once

#include "titles/textglow.h"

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
// The glow is computed on the CPU (TextGlowField): exact up to a radius of kExactGlowRadius pixels,
// on a coarser grid above, within 2 alpha levels of the direct sum.
class TextRender
{
public:
    static constexpr int kExactGlowRadius = 12; // TextGlowField::kExactRadius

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
    void drawGlow(QImage &canvas, const QPointF &offset, const QRectF &block) const;
};
