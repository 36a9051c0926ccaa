#pragma once

#include <QBrush>
#include <QString>

class QImage;
class QPainter;
class textdevicecontext;

// What a text effect hands AnimatedTextRenderer with every glyph run it draws.
struct TextDrawingContext
{
    // The whole text of the layout (word units are found in it).
    QString text;
    // Progress of the text animation, 0 to 1.
    float progress = 0.0f;
    // Where glyphs are drawn: a painter active on the target picture (premultiplied ARGB32),
    // its world transform being the transform every cluster's own transform is applied before.
    QPainter *painter = nullptr;
    // Text colour.
    QBrush brush{Qt::white};
    // Working picture for blurred clusters, reused from cluster to cluster; null draws every
    // cluster sharp.
    QImage *scratchImage = nullptr;
    // The owner of the drawing (not owned).
    textdevicecontext *textDeviceContext = nullptr;
    // Shadow colour; Qt::NoBrush when the effect has no shadow.
    QBrush shadowBrush{Qt::NoBrush};
    float shadowOffsetX = 0.0f;
    float shadowOffsetY = 0.0f;
};
