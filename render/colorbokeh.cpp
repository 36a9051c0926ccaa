/*
 * Works out on the CPU which discs are lit at the stored time, packs them into a block, marks the
 * grid cells each one reaches and lets the base effect draw with that block. The base is given the
 * address of m_block once, in the constructor, so apply refills that same member before handing
 * over. setTimeMs has to come before apply, which reads the time, while the aspect comes from the
 * target's size.
 */
#include "render/colorbokeh.h"

#include "platform/gpu/gputexture.h"

#include <algorithm>
#include <cmath>

colorBokeh::colorBokeh()
    : dxeffect(QStringLiteral("color bokeh"), shaderId())
{
    setConstantBlock(&m_block, sizeof(m_block));
}

colorBokeh::~colorBokeh() = default;

QString colorBokeh::shaderId()
{
    return QStringLiteral("{FE50D9DB-12C9-4D23-B659-774150468F3A}");
}

colorBokeh::Block colorBokeh::discsAt(std::uint32_t timeMs, float aspect)
{
    // The shader's former per-pixel terms, in single precision as the GPU computed them.
    Block block;
    block.aspect = aspect;
    const float t = float(timeMs);
    // The tilt of the whole field in radians: 0.1 at the start, 0 at 5000 ms, then negative.
    const float omega = 0.1f - 0.00002f * t;
    const float cosOmega = std::cos(omega);
    const float sinOmega = std::sin(omega);
    for (int i = 0; i < DiscCount; ++i) {
        const float fi = float(i);
        const float h1 = 0.5f + 0.5f * std::tan(6.0f * fi + 1.0f);
        float h2 = 0.5f + 0.5f * std::cos(2.4f * fi + 5.0f);
        h2 *= h2;
        const float x = aspect * std::cos(3.55f * fi + 4.1f);
        const float radius = 0.3f + 0.12f * std::sin(fi);
        const float z = h1 + 0.00004f * t * (0.2f + 0.8f * h2 * h2);
        const float f = z - std::trunc(z);
        const float cx = std::cos(h1 + h2 * h2 + 0.0000667f * t) + x;
        // As f runs from 0 to 1 the centre crosses from -(radius + 1) to radius + 1. With a radius
        // of 0.3 that is -1.3 to 1.3, so before the tilt the disc is just outside the picture at
        // both ends and its jump back is not seen.
        const float cy = (2.0f * radius + 2.0f) * f - radius - 1.0f;
        const float px = cosOmega * cx + sinOmega * cy;
        const float py = cosOmega * cy - sinOmega * cx;
        const float phi = 0.002f * t * x;
        const float brightness = 0.2f * (1.0f - std::cos(phi));
        // At time 0 phi is 0 for each disc, so the block stays empty. The negated test also drops
        // a NaN.
        if (!(brightness > 0.0f))
            continue; // adds nothing anywhere
        // Beyond its radius a disc adds exactly nothing: one wholly outside the picture is dropped.
        const float outsideX = std::max(0.0f, std::fabs(px) - aspect);
        const float outsideY = std::max(0.0f, std::fabs(py) - 1.0f);
        // With aspect 1.5, px 1.9, py 0 and radius 0.3, the centre is 0.4 outside; 0.16 is not
        // below 0.09, so the disc is dropped.
        if (outsideX * outsideX + outsideY * outsideY >= radius * radius)
            continue;
        const float m = 0.5f + 0.5f * std::sin(fi * std::sin(0.03f * phi) + 1.9f);
        const float e = 0.65f + 0.2f * std::sin(phi);
        // Lit discs are packed without gaps, so a disc's place here, and its bit in the cells, can
        // differ from i.
        Disc &disc = block.discs[block.count++];
        disc.centre[0] = px;
        disc.centre[1] = py;
        disc.inner = radius * e;
        // e stays within 0.45 and 0.85, so the divisor is never zero, and the core plus the soft
        // edge add up to the radius.
        disc.inverseFalloff = 1.0f / (radius * (1.0f - e));
        disc.colour[0] = brightness * (0.9960784f - 0.5058824f * m);
        disc.colour[1] = brightness * (0.9843137f - 0.7254902f * m);
        disc.colour[2] = brightness * (0.0078431f + 0.5647059f * m);
    }
    sortIntoCells(block);
    return block;
}

void colorBokeh::sortIntoCells(Block &block)
{
    std::fill(std::begin(block.cells), std::end(block.cells), 0u);
    const float aspect = block.aspect;
    for (std::uint32_t i = 0; i < block.count; ++i) {
        const Disc &disc = block.discs[i];
        // The edge ends where s reaches 1; a hair more so that rounding on the GPU never cuts a
        // disc short at a cell's border.
        const float reach = disc.inner + 1.0f / disc.inverseFalloff + 1e-3f;
        for (int row = 0; row < GridRows; ++row) {
            const float top = 2.0f * float(row) / GridRows - 1.0f;
            const float bottom = 2.0f * float(row + 1) / GridRows - 1.0f;
            const float dy = std::max({0.0f, top - disc.centre[1], disc.centre[1] - bottom});
            for (int column = 0; column < GridColumns; ++column) {
                const float left = (2.0f * float(column) / GridColumns - 1.0f) * aspect;
                const float right = (2.0f * float(column + 1) / GridColumns - 1.0f) * aspect;
                const float dx = std::max({0.0f, left - disc.centre[0], disc.centre[0] - right});
                // The distance runs from the centre to the nearest point of the cell and is 0
                // inside it. One bit per disc fits because DiscCount is below 32.
                if (dx * dx + dy * dy < reach * reach)
                    block.cells[row * GridColumns + column] |= 1u << i;
            }
        }
    }
}

HRESULT colorBokeh::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                          bool clear, const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    if (inputCount != 1 || !inputs || !inputs[0] || !target)
        return E_INVALIDARG;
    // The discs stay round on the target, as the shader's aspect always was the target's.
    m_block = discsAt(m_timeMs, float(target->width()) / float(target->height()));
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}
