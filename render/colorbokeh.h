#pragma once
// "Color Bokeh": twenty soft coloured discs drifting over the picture (the formula is in the
// shader's comment). Where each disc is, how large and how bright, depends on the time alone, so
// the discs are computed once per frame here and the shader only measures each pixel's distance
// to them. Discs that are dark at the time, or lie wholly outside the picture, are left out.
//
// A disc adds exactly nothing beyond its radius, and one covers only a part of the picture, so
// the picture is cut into a grid of cells and each cell carries the set of discs that reach into
// it (one bit per disc): a pixel measures only those, most of them none or two or three instead
// of every lit disc.

#include "render/dxeffect.h"

#include <QVector>

#include <cstdint>

class colorBokeh : public dxeffect
{
public:
    static constexpr int DiscCount = 20;
    static constexpr int GridColumns = 16;
    static constexpr int GridRows = 16;

    struct Disc
    {
        float centre[2] = {0.0f, 0.0f};             // in q = ((2u - 1) * aspect, 2v - 1)
        float inner = 0.0f;                         // radius of the full-brightness core
        float inverseFalloff = 0.0f;                // 1 / width of the soft edge
        float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // light added at the core (rgb)
    };
    struct Block
    {
        float aspect = 1.0f;
        std::uint32_t count = 0;
        float padding[2] = {0.0f, 0.0f};
        Disc discs[DiscCount];
        // Per cell, row by row from v = 0: bit i set when disc i of discs reaches into the cell.
        std::uint32_t cells[GridColumns * GridRows] = {};
    };
    static_assert(sizeof(Block) == 16 + DiscCount * 32 + GridColumns * GridRows * 4, "Block must match the shader");

    colorBokeh();
    ~colorBokeh() override;

    // The time into the clip in milliseconds.
    void setTimeMs(std::uint32_t timeMs) { m_timeMs = timeMs; }

    // One input; E_INVALIDARG otherwise.
    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // The discs that light a picture of the aspect at the time, in the formula's order.
    static Block discsAt(std::uint32_t timeMs, float aspect);
    // Fills the block's cells from its discs.
    static void sortIntoCells(Block &block);

    static QString shaderId();

private:
    Block m_block;
    std::uint32_t m_timeMs = 0;
};
