#pragma once
// Draws a pixel shader kept among the test fixtures (the former, per-pixel form of a product
// shader) over the inputs with a constant block, into a new target of the size, and reads it back.
// A null picture when the fixture is missing or the draw fails.

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

namespace kvtest {
class GlContext;
}
namespace gpu {
class Texture;
}

QImage drawFixtureShader(kvtest::GlContext &gl, const QString &fileName, const QVector<gpu::Texture *> &inputs,
                         const void *block, int blockSize, const QSize &size);
