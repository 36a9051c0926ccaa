#pragma once
// "Snowflakes": five layers of falling flakes added over the picture (the formula is in the
// shader's comment). The flakes' places depend on the time alone, so they are computed once per
// frame here rather than at every pixel: the CPU places the 342 flakes, sorts them into a grid of
// cells at least one flake wide, and the shader adds up only the flakes of its pixel's cell.
//
// The flakes are laid out with a sine hash whose last bits the GPU's sine decides; to keep the
// picture the preset always had, the hash values are drawn once by the GPU into a small table,
// read back, and used from then on (per object, so once per clip).

#include "render/dxeffect.h"

#include <QString>
#include <QVector>

#include <cstdint>

class snowflakes : public dxeffect
{
public:
    static constexpr int FlakeCount = 342;
    static constexpr int MaxCells = 512;
    static constexpr int MaxEntries = 1408;

    struct Block
    {
        std::uint32_t grid[4] = {1, 1, 1, 1}; // columns, rows, cell width, cell height (pixels)
        float flakes[FlakeCount][4] = {};     // x, y, radius, brightness
        std::uint32_t cellStart[(MaxCells + 4) / 4 * 4] = {};
        std::uint32_t entries[MaxEntries] = {};
    };
    static_assert(sizeof(Block) == 16 + FlakeCount * 16 + 129 * 16 + 352 * 16, "Block must match the shader");

    struct Flake
    {
        float x = 0.0f;
        float y = 0.0f;
        float radius = 0.0f;
        float brightness = 0.0f;
    };

    snowflakes();
    ~snowflakes() override;

    // The time into the clip in milliseconds.
    void setTimeMs(std::uint32_t timeMs) { m_timeMs = timeMs; }

    // One input; E_INVALIDARG otherwise.
    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // Every flake at the time, in the order the formula adds them; needs the random table.
    QVector<Flake> flakesAt(std::uint32_t timeMs) const;
    // Fills the block's grid for a picture of the size from the flakes.
    static void sortIntoCells(const QVector<Flake> &flakes, int width, int height, Block &block);
    // The cell side in pixels for a picture width: at least one flake wide, a multiple of 8, and
    // large enough that the grid has at most MaxCells cells.
    static int cellSide(int width, int height);

    bool hasRandomTable() const { return !m_random.isEmpty(); }
    // Draws and reads back the hash table; the failing step's result.
    HRESULT makeRandomTable(dxengine *engine);

    static QString shaderId();
    static QString randomTableShaderId();

private:
    Block m_block;
    QVector<float> m_random;
    std::uint32_t m_timeMs = 0;
};
