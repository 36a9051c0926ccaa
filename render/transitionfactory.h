#pragma once
// The seven transitions that animate geometry or timing in code. For the current progress each
// computes an eased constant block for its shader and, for the two edge turns, a world matrix with
// perspective that the engine's vertex stage applies to the quad for the length of one draw. Every
// other transition is a plain preset shader run by effectBuilder; ids are compared exactly, so an
// id of the seven written in lower case is not one of them and goes that way too.
//
// The media engine builds one per transition draw, on its render thread:
//
//     transitionFactory transition(id);
//     if (transition.isSupported()) { transition.setProgress(p); transition.apply(engine, inputs, 2, target, true); }
//     else { effectBuilder builder(id); ... }

#include "render/dxeffect.h"

class transitionFactory : public dxeffect
{
public:
    enum Kind { Unsupported = -1, Layout, ElasticFall, ElasticZoom, WarpSimple, Spin180, EdgeSimple, EdgeBounce };

    explicit transitionFactory(const QString &id);
    ~transitionFactory() override;

    bool isSupported() const { return m_kind != Unsupported; }
    Kind kind() const { return m_kind; }
    static Kind kindOf(const QString &id);

    // Puts the computed matrix (unless it is the identity) and aspect 1 into the engine for this
    // draw only; the engine's own matrix and aspect are back when it returns.
    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // The block and the matrix for the current progress (apply runs this first).
    void compute();
    // 12 floats; the first blockSize() bytes go to the shader.
    const float *block() const { return m_block; }
    int blockSize() const { return m_blockSize; }
    // Row-major, row-vector convention (translation in the fourth row).
    const float *worldMatrix() const { return m_world; }
    float aspect() const { return m_aspect; }
    // The four diagonal elements exactly 1 and the others +0 or -0.
    static bool isIdentity(const float *matrix);

private:
    void computeEdgeTurn(bool aboutVerticalEdge, float progress, float degrees);

    Kind m_kind = Unsupported;
    float m_world[16];
    float m_aspect = 1.0f;
    // Up to 48 bytes: the matrix block m11, m12, m21, m22, m31, m32, refx, refy, progress, dummy,
    // dummy1, dummy2, or progress and dummy leading a 16-byte block.
    float m_block[12];
    int m_blockSize = 16;
};
