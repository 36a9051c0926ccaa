#pragma once

#include <QRect>

struct AVFrame;

// A frame an export writes from decoded pictures instead of a composed one: the shown part of a
// decoded planar picture in the encoded colours (BT.709, limited range), scaled to fill the frame;
// or, inside a dissolve, two such pictures of one size mixed with the dissolve's progress.
struct DecodedFrame
{
    const AVFrame *picture = nullptr;
    // The part of each picture, in its pixels, that fills the frame.
    QRect shown;
    // The picture a dissolve enters, or null; progress 0 shows `picture` alone, 1 `incoming` alone.
    const AVFrame *incoming = nullptr;
    float progress = 0.0f;
};
