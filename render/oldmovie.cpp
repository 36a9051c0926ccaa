/*
 * Derives a frame's random film damage from its progress and draws it through a constant block.
 * setFrameProgress has to run before apply for each new frame, because apply only checks its
 * arguments and passes the draw on. Equal progress gives an equal block.
 */
#include "render/oldmovie.h"

#include <algorithm>
#include <cmath>

oldMovie::oldMovie()
    : dxeffect(QStringLiteral("old movie"), shaderId())
{
    setConstantBlock(&m_block, sizeof(m_block));
    setFrameProgress(0.0f);
}

oldMovie::~oldMovie() = default;

QString oldMovie::shaderId()
{
    return QStringLiteral("{7752C8B9-B5E1-4309-8919-7F666FD99572}");
}

float oldMovie::hash(float k) const
{
    const float value = std::sin(12.9898f * (m_block.progress + k) + 78.233f) * 43758.5469f;
    // Subtracting the floor brings negative values into range too: -2.3 becomes -2.3 + 3 = 0.7.
    return value - std::floor(value);
}

void oldMovie::setFrameProgress(float progress)
{
    Block &b = m_block;
    // Stored before the first hash call, since hash reads the progress from the block.
    b.progress = progress;
    b.jitter[0] = 0.002f * hash(0.0f);
    b.jitter[1] = 0.002f * hash(23.0f);
    b.flicker = 1.0f + 0.4f * hash(8.0f);
    b.vignetteGain = 0.7f + 0.3f * hash(0.5f);

    // The floor normally gives 0 to 7; the cap protects the array bound if rounding brings a hash
    // to 1.
    b.scratchCount = std::uint32_t(std::min(int(std::floor(8.0f * hash(7.0f))), MaxScratches));
    for (int k = 0; k < MaxScratches; ++k) {
        const float base = 6.0f + 17.0f * float(k);
        b.scratches[k][0] = hash(base + 1.0f);
        b.scratches[k][1] = 0.01f * hash(base);
        b.scratches[k][2] = hash(base + 2.0f) - 0.5f;
        b.scratches[k][3] = hash(base + 3.0f) > 0.4f ? 1.0f : -1.0f;
    }

    // Hashes below 0.375 give no blotches: 0.2 gives -0.4, raised to 0, while 0.9 gives 5.2, so 5.
    b.blotchCount = std::uint32_t(std::min(int(std::floor(std::max(8.0f * hash(18.0f) - 2.0f, 0.0f))), MaxBlotches));
    for (int k = 0; k < MaxBlotches; ++k) {
        const float base = 6.0f + 19.0f * float(k);
        const float size = 0.01f * hash(base + 2.0f);
        b.blotches[k][0] = hash(base);
        b.blotches[k][1] = hash(base + 1.0f);
        b.blotches[k][2] = size * size;
        // Reuses the hash behind size, so the two vary together: size 0 pairs with 0.5, size 0.005
        // with 0.45.
        b.blotches[k][3] = 0.5f - 0.1f * hash(base + 2.0f);
    }
}

HRESULT oldMovie::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                        const QRectF &destination)
{
    if (!inputs || inputCount != 1 || !inputs[0] || !target)
        return E_INVALIDARG;
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}
