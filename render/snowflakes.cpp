/*
 * Computes where each flake is at a given time and tells the shader which flakes can touch each
 * cell of pixels. On first use apply() has the GPU draw the table of random values and keeps it in
 * m_random. After that, flakesAt() turns the time and the table into flakes, sortIntoCells() packs
 * them into m_block, and the base class draws with that block. The time therefore has to be set
 * before apply() is called.
 */
#include "render/snowflakes.h"

#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/texturehelpers.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// rnd() of 0 up to 5 x 150, the largest product of a layer and a flake number.
constexpr int RandomTableSize = 751;
// The largest flake radius, in widths: 0.002 x 5 x 1.5.
constexpr float LargestRadius = 0.015f;

float fractOf(float value)
{
    // Rounding down rather than towards zero keeps the result from going negative: -0.25 gives
    // 0.75.
    return value - std::floor(value);
}

} // namespace

snowflakes::snowflakes()
    : dxeffect(QStringLiteral("snowflakes"), shaderId())
{
    // apply() refills this member in place before each draw and does not register it again.
    setConstantBlock(&m_block, sizeof(m_block));
}

snowflakes::~snowflakes() = default;

QString snowflakes::shaderId()
{
    return QStringLiteral("{DAEB6609-222E-400E-AAFA-6B6BAE56151A}");
}

QString snowflakes::randomTableShaderId()
{
    return QStringLiteral("SnowflakesRandomTable");
}

HRESULT snowflakes::makeRandomTable(dxengine *engine)
{
    if (!engine)
        return E_POINTER;
    std::shared_ptr<gpu::Texture> table;
    HRESULT hr = createRenderTexture(engine->device(), RandomTableSize, 1, table);
    if (FAILED(hr))
        return hr;
    dxeffect pass(QStringLiteral("snowflakes random table"), randomTableShaderId());
    hr = pass.apply(engine, nullptr, 0, table.get(), true);
    if (FAILED(hr))
        return hr;
    QVector<std::uint32_t> bits(RandomTableSize);
    hr = table->readPixels(QRect(0, 0, RandomTableSize, 1), bits.data(), RandomTableSize * 4);
    if (FAILED(hr))
        return hr;
    // Filled only after the steps above have succeeded, so a failed first attempt leaves the table
    // empty and the next apply() tries again.
    m_random.resize(RandomTableSize);
    // Each 32-bit pixel holds the bits of one float; memcpy moves them without breaking the
    // aliasing rules.
    for (int k = 0; k < RandomTableSize; ++k)
        std::memcpy(&m_random[k], &bits[k], sizeof(float));
    return S_OK;
}

QVector<snowflakes::Flake> snowflakes::flakesAt(std::uint32_t timeMs) const
{
    // The shader's formula term by term, in single precision as the GPU computes it.
    QVector<Flake> flakes;
    flakes.reserve(FlakeCount);
    const float t = float(timeMs);
    for (int i = 1; i <= 5; ++i) {
        const float fi = float(i);
        const float speed = m_random.value(i) * 2.0f / 3.0f;
        // The layers get 0.8, 0.6, 0.4, 0.2 and, since 0.2f * 5 rounds to 1, 0 for the fifth.
        const float brightness = 1.0f - 0.2f * fi;
        // Layers of 150, 75, 50, 37 and 30 flakes add up to FlakeCount.
        const int count = 150 / i;
        for (int j = 1; j <= count; ++j) {
            const float fj = float(j);
            Flake flake;
            flake.radius = 0.002f * fi * (1.0f + 0.5f * m_random.value(j));
            const float fall = 0.75f * flake.radius + speed;
            flake.x = 0.06f * std::cos(std::sin(fi * fj) + t / 1000.0f) + 1.4f * m_random.value(i * j) - 0.3f;
            // As time passes y grows towards 1, then the fraction wraps and the flake starts again
            // near 0.
            flake.y = 1.0f - fractOf(std::sin(fj) - fall * t / 1000.0f);
            flake.brightness = brightness;
            flakes.append(flake);
        }
    }
    return flakes;
}

int snowflakes::cellSide(int width, int height)
{
    const int flakeWide = int(std::ceil(2.0f * LargestRadius * float(width))) + 2;
    // At 3840 x 2160 a flake needs 118 pixels, rounded up to 120, but 32 x 18 = 576 cells are too
    // many, so the side grows to 128 and gives 30 x 17 = 510.
    int side = std::max(64, (flakeWide + 7) / 8 * 8);
    while (((width + side - 1) / side) * ((height + side - 1) / side) > MaxCells)
        side += 8;
    return side;
}

void snowflakes::sortIntoCells(const QVector<Flake> &flakes, int width, int height, Block &block)
{
    const int side = cellSide(width, height);
    const int columns = std::max(1, (width + side - 1) / side);
    const int rows = std::max(1, (height + side - 1) / side);
    block.grid[0] = std::uint32_t(columns);
    block.grid[1] = std::uint32_t(rows);
    block.grid[2] = std::uint32_t(side);
    block.grid[3] = std::uint32_t(side);

    // A flake lights the pixels whose centre lies within its radius, a disc of radius x width
    // pixels both ways; one pixel more on each side covers rounding.
    QVector<QVector<std::uint32_t>> cells(columns * rows);
    for (int index = 0; index < flakes.size() && index < FlakeCount; ++index) {
        const Flake &flake = flakes.at(index);
        std::memcpy(block.flakes[index], &flake, sizeof(block.flakes[index]));
        // A flake that adds no light gets no grid entry, yet its slot in block.flakes is filled so
        // that the indices keep matching.
        if (flake.brightness == 0.0f || !(flake.radius > 0.0f))
            continue;
        const float reach = flake.radius * float(width) + 1.0f;
        const float centreX = flake.x * float(width);
        const float centreY = flake.y * float(height);
        const int left = int(std::floor((centreX - reach) / float(side)));
        const int right = int(std::floor((centreX + reach) / float(side)));
        const int top = int(std::floor((centreY - reach) / float(side)));
        const int bottom = int(std::floor((centreY + reach) / float(side)));
        for (int row = std::max(0, top); row <= std::min(rows - 1, bottom); ++row) {
            for (int column = std::max(0, left); column <= std::min(columns - 1, right); ++column)
                cells[row * columns + column].append(std::uint32_t(index));
        }
    }

    // Cell c owns the entries from cellStart[c] up to cellStart[c + 1], and one extra start closes
    // the last cell. A flake no larger than LargestRadius touches at most 2 x 2 cells, so 342 x 4
    // = 1368 entries fit in MaxEntries.
    std::uint32_t next = 0;
    for (int cell = 0; cell < cells.size(); ++cell) {
        block.cellStart[cell] = next;
        for (std::uint32_t flake : qAsConst(cells.at(cell))) {
            if (next < std::uint32_t(MaxEntries))
                block.entries[next++] = flake;
        }
    }
    block.cellStart[cells.size()] = next;
}

HRESULT snowflakes::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                          bool clear, const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    if (inputCount != 1 || !inputs || !inputs[0] || !target)
        return E_INVALIDARG;
    if (!hasRandomTable()) {
        const HRESULT hr = makeRandomTable(engine);
        if (FAILED(hr))
            return hr;
    }
    // The flakes are measured against the input picture, as the shader's texture size is.
    sortIntoCells(flakesAt(m_timeMs), inputs[0]->width(), inputs[0]->height(), m_block);
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}
