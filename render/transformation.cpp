/*
 * Turns the picture about a vertical edge for a single draw. Each apply eases the current
 * progress, builds the turn's matrix from it, swaps that into the engine's shared matrices, lets
 * dxeffect draw and then puts the earlier values back.
 */
#include "render/transformation.h"

#include "render/dxengine.h"

#include <QEasingCurve>

#include <cmath>
#include <cstring>

namespace {

using Matrix = float[16];

void identity(Matrix &m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void multiply(const Matrix &a, const Matrix &b, Matrix &out)
{
    // The product is built in a local array, so out may be one of the factors, as in multiply(m,
    // perspective, m).
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    std::memcpy(out, r, sizeof(Matrix));
}

void translation(float x, float y, float z, Matrix &m)
{
    identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

} // namespace

transformation::transformation(const QString &id)
    : dxeffect(QStringLiteral("transformation test effect"), id)
{
    setConstantBlock(m_block, sizeof(m_block));
}

void transformation::edgeTurnMatrix(float easedProgress, float (&matrix)[16])
{
    const float b = easedProgress > 0.5f ? -1.0f : 1.0f;
    // The angle grows from 0 to 65 degrees at the middle and shrinks back, with its sign following
    // b: 0.25 gives -32.5 degrees about the left edge, 0.75 gives 32.5 about the right.
    const float theta = b * -65.0f * (1.0f - 2.0f * std::fabs(0.5f - easedProgress)) * 3.14f / 180.0f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);

    Matrix t1;
    translation(b, 0.0f, 0.0f, t1);
    Matrix ry = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    Matrix perspective;
    identity(perspective);
    perspective[2 * 4 + 3] = -0.5f;
    Matrix t2;
    translation(-b, 0.0f, 0.0f, t2);

    Matrix m;
    multiply(t1, ry, m);
    multiply(m, perspective, m);
    multiply(m, t2, m);
    std::memcpy(matrix, m, sizeof(Matrix));
}

HRESULT transformation::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                              bool clear, const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    // OutCubic runs ahead of the raw progress: 0.5 becomes 0.875, so the change of edge comes at
    // about 0.21.
    const float eased = float(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_progress));
    edgeTurnMatrix(eased, m_block);

    MatrixBuffer &matrices = engine->matrices();
    float savedWorld[16];
    std::memcpy(savedWorld, matrices.worldMatrix, sizeof(savedWorld));
    const float savedAspect = matrices.aspect;
    std::memcpy(matrices.worldMatrix, m_block, sizeof(m_block));
    matrices.aspect = 1.7777778f;

    const HRESULT hr = dxeffect::apply(engine, inputs, inputCount, target, clear, destination);

    // The result is held in hr so that the restore also runs after a failed draw.
    std::memcpy(matrices.worldMatrix, savedWorld, sizeof(savedWorld));
    matrices.aspect = savedAspect;
    return hr;
}
