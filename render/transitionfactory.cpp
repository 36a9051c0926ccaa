/*
 * Fixes the kind from the id at construction and derives everything else from the progress at each
 * draw. apply saves the engine's shared matrix and aspect, runs compute, installs the new matrix
 * if there is one, draws through dxeffect and restores. compute starts from a cleared block and an
 * identity matrix, so nothing carries over from the previous progress.
 */
#include "render/transitionfactory.h"

#include "render/dxengine.h"

#include <QEasingCurve>

#include <cmath>
#include <cstring>

namespace {

using Matrix = float[16];

void setIdentity(float *m)
{
    // In a row-major 4 by 4 array the diagonal sits at 0, 5, 10 and 15, the multiples of five.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a * b (row-major; a row vector is multiplied by a first).
void multiply(const float *a, const float *b, float *out)
{
    // A local result lets computeEdgeTurn pass m_world both as a factor and as the output.
    float result[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            result[row * 4 + column] = sum;
        }
    std::memcpy(out, result, sizeof result);
}

void translation(float *m, float x, float y, float z)
{
    setIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// A negative overshoot leaves the curve's default in place; ElasticZoom is the one kind that
// passes its own.
float eased(QEasingCurve::Type type, float progress, double overshoot = -1.0)
{
    QEasingCurve curve(type);
    if (overshoot >= 0.0)
        curve.setOvershoot(overshoot);
    return float(curve.valueForProgress(double(progress)));
}

// The layouts of the blocks, in float slots.
enum MatrixSlot { M11, M12, M21, M22, M31, M32, RefX, RefY, Progress, Dummy, Dummy1, Dummy2 };

} // namespace

transitionFactory::transitionFactory(const QString &id)
    : dxeffect(QStringLiteral("transition factory"), id)
    , m_kind(kindOf(id))
{
    // The two arrays have no initialisers in the class, so they are filled here, before block() or
    // worldMatrix() can be read.
    setIdentity(m_world);
    std::memset(m_block, 0, sizeof m_block);
    setConstantBlock(m_block, m_blockSize);
}

transitionFactory::~transitionFactory() = default;

transitionFactory::Kind transitionFactory::kindOf(const QString &id)
{
    struct Entry
    {
        const char *id;
        Kind kind;
    };
    static const Entry table[] = {
        {"{F19DF3F4-7345-4085-84D1-D4D7FA4B8004}", Layout},
        {"{7D1942E7-60D3-41CB-A5C9-DD4ADF0E1FD1}", ElasticFall},
        {"{DD64BC3C-8792-4780-811E-7C771F557E18}", ElasticZoom},
        {"{03990930-6FCE-440F-8BDD-3DA66C824AD1}", WarpSimple},
        {"{343E4A27-A5F5-4DC5-92A6-F03B2A685D66}", Spin180},
        {"{CD92A31A-E481-4FD1-AB23-24B17CC8BC8D}", EdgeSimple},
        {"{E4F45859-64DD-4365-A345-7D3ADACD6ED4}", EdgeBounce},
    };
    for (const Entry &entry : table)
        if (id == QLatin1String(entry.id))
            return entry.kind;
    return Unsupported;
}

bool transitionFactory::isIdentity(const float *m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) // -0 compares equal to +0
            return false;
    return true;
}

void transitionFactory::compute()
{
    setIdentity(m_world);
    m_aspect = 1.0f;
    // The whole array is cleared, not just the part sent, so slots a kind does not set, such as
    // M31 and M32, are zero.
    std::memset(m_block, 0, sizeof m_block);
    const float p = m_progress;
    switch (m_kind) {
    case Unsupported:
        break;
    case Layout:
        m_blockSize = 16;
        m_block[0] = eased(QEasingCurve::InOutCubic, p);
        break;
    case WarpSimple:
        m_blockSize = 16;
        m_block[0] = eased(QEasingCurve::InOutCirc, p);
        break;
    case ElasticZoom: {
        m_blockSize = 16;
        // q rises to 0.5 and falls again, so 0.25 and 0.75 give the same second slot, which
        // reaches -10 at the middle. The first slot carries the raw progress.
        const float q = p <= 0.5f ? p : 1.0f - p;
        m_block[0] = p;
        m_block[1] = -20.0f * eased(QEasingCurve::InOutBack, q, 1.2);
        break;
    }
    case ElasticFall: {
        m_blockSize = 48;
        const float a = eased(QEasingCurve::InOutBack, p);
        // InOutBack leaves the range 0 to 1 near both ends, and b measures by how much. An a of
        // -0.1 or of 1.1 gives b = 1.1, hence M11 about 0.91 and M22 1.1; in between b is 1 and
        // the matrix has no stretch. As b is at least 1, the division below is always defined.
        const float b = a < 0.0f ? std::fabs(a) + 1.0f : (a >= 1.0f ? a : 1.0f);
        m_block[M11] = 1.0f / b;
        m_block[M22] = b;
        m_block[RefX] = 0.5f;
        m_block[RefY] = 0.5f;
        m_block[Progress] = a;
        break;
    }
    case Spin180: {
        m_blockSize = 48;
        const float a = eased(QEasingCurve::InOutCubic, p);
        // The scale is 1 at both ends and dips to 0.9 at the middle; a progress of 0.25 gives 1 -
        // 0.875 / 10 = 0.9125.
        const float s = 1.0f - (1.0f - eased(QEasingCurve::InCubic, std::fabs(0.5f - p) * 2.0f)) / 10.0f;
        const float theta = a * 180.0f * 0.017453292f;
        const float c = std::cos(theta);
        const float sn = std::sin(theta);
        m_block[M11] = s * c;
        m_block[M12] = s * sn;
        m_block[M21] = -s * sn;
        m_block[M22] = s * c;
        // The reference point jumps from x = 0 to x = 1 when the eased progress reaches 0.3, at a
        // raw progress of about 0.42. The same 0.3 is sent in Dummy, so change the two together.
        m_block[RefX] = a >= 0.3f ? 1.0f : 0.0f;
        m_block[RefY] = 1.0f;
        m_block[Progress] = a;
        m_block[Dummy] = 0.3f;
        break;
    }
    case EdgeSimple:
        computeEdgeTurn(true, eased(QEasingCurve::OutCubic, p), -65.0f);
        break;
    case EdgeBounce:
        // OutBounce comes up to 1 and drops back several times before the end, so the turn
        // flattens out and opens again about the second edge.
        computeEdgeTurn(false, eased(QEasingCurve::OutBounce, p), 65.0f);
        break;
    }
    // The size has to be handed over again, because the constructor registered 16 bytes and
    // ElasticFall and Spin180 need 48.
    setConstantBlock(m_block, m_blockSize);
}

// The picture turns about one edge (left or top in the first half, right or bottom in the second):
// move that edge to the origin, rotate, project with the perspective's w = w - z / 2, move back.
// With no turn (both ends of the transition) the matrix stays the identity, so that the engine's
// own matrix is left alone there; the perspective alone would change nothing of the flat quad.
void transitionFactory::computeEdgeTurn(bool aboutVerticalEdge, float a, float degrees)
{
    m_blockSize = 16;
    // Written before the early return below, so the shader gets its progress even when there is no
    // turn.
    m_block[0] = a;
    const float b = a > 0.5f ? -1.0f : 1.0f;
    // The angle peaks where a is 0.5 and its sign changes with the edge: with degrees = 65, an a
    // of 0.25 gives 32.5 degrees and 0.75 gives -32.5.
    const float theta = b * degrees * (1.0f - 2.0f * std::fabs(0.5f - a)) * 3.14f / 180.0f;
    if (theta == 0.0f)
        return;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    Matrix toEdge, rotation, perspective, back;
    setIdentity(rotation);
    if (aboutVerticalEdge) {
        translation(toEdge, b, 0.0f, 0.0f);
        translation(back, -b, 0.0f, 0.0f);
        rotation[0] = c;
        rotation[2] = -s;
        rotation[8] = s;
        rotation[10] = c;
    } else {
        translation(toEdge, 0.0f, b, 0.0f);
        translation(back, 0.0f, -b, 0.0f);
        rotation[5] = c;
        rotation[6] = s;
        rotation[9] = -s;
        rotation[10] = c;
    }
    setIdentity(perspective);
    perspective[2 * 4 + 3] = -0.5f;
    // Row vectors meet the leftmost factor first, so the factors stand in the order of the steps.
    // With the rotation ahead of toEdge the picture would turn about its centre instead.
    multiply(toEdge, rotation, m_world);
    multiply(m_world, perspective, m_world);
    multiply(m_world, back, m_world);
}

HRESULT transitionFactory::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                                 bool clear, const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    MatrixBuffer &matrices = engine->matrices();
    float savedWorld[16];
    std::memcpy(savedWorld, matrices.worldMatrix, sizeof savedWorld);
    const float savedAspect = matrices.aspect;
    compute();
    // For the kinds without a matrix, and at the ends of an edge turn, the draw keeps the engine's
    // own matrix and aspect.
    if (!isIdentity(m_world)) {
        std::memcpy(matrices.worldMatrix, m_world, sizeof m_world);
        matrices.aspect = m_aspect;
    }
    const HRESULT hr = dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
    // Runs whether or not a matrix was installed and whether or not the draw succeeded.
    std::memcpy(matrices.worldMatrix, savedWorld, sizeof savedWorld);
    matrices.aspect = savedAspect;
    return hr;
}
