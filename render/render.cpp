#include "render/render.h"

#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/shadercache.h"

#include <QSizeF>

#include <cmath>

namespace {

// The engine's value of pi for the quarter turns; kept so placements match saved thumbnails.
constexpr double kPi = 3.14159265;

// A 4x4 row-vector matrix, only as much of it as the placement needs.
struct Matrix4
{
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // this = x * this: x is applied after the steps already in this, to a column vector; to a row
    // vector (as the shader multiplies) it is applied first.
    void premultiply(const Matrix4 &x)
    {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += x.m[i][k] * m[k][j];
                r.m[i][j] = sum;
            }
        *this = r;
    }
};

} // namespace

render::render()
    : dxeffect(QStringLiteral("basic render"), ownId())
{
    setConstantBlock(&m_params, sizeof(m_params));
}

HRESULT render::draw(dxengine *engine, gpu::Texture *input, gpu::Texture *target, bool clear, const QRectF &crop,
                     const QRectF &destination, double opacity)
{
    gpu::Texture *inputs[] = {input};
    return drawInputs(engine, inputs, 1, shaderFor(false), target, clear, crop, destination, opacity);
}

HRESULT render::drawWithInput(dxengine *engine, gpu::Texture *input, gpu::Texture *secondInput, gpu::Texture *target,
                              const QRectF &crop, bool clear, const QRectF &destination, double opacity)
{
    gpu::Texture *inputs[] = {input, secondInput};
    return drawInputs(engine, inputs, 2, shaderFor(secondInput != nullptr), target, clear, crop, destination, opacity);
}

HRESULT render::drawInputs(dxengine *engine, gpu::Texture *const *inputs, int count, const QString &shaderId,
                           gpu::Texture *target, bool clear, const QRectF &crop, const QRectF &destination,
                           double opacity)
{
    if (!target || !inputs[0])
        return E_INVALIDARG;
    computeTransform(target->size(), inputs[0]->size(), crop);
    m_params.dummy3 = float(opacity);

    const QString ownShader = m_id;
    m_id = drawsAsPlacedTexture(engine, shaderId) ? placedPixelPath() : shaderId;
    const HRESULT hr = apply(engine, inputs, count, target, clear, destination);
    m_id = ownShader;
    return hr;
}

bool render::drawsAsPlacedTexture(dxengine *engine, const QString &shaderId) const
{
    // Margins of half the frame or more leave nothing to draw, which the corners cannot express.
    const bool plain = shaderId == plainShaderId() && !bottomUp() && m_params.cropx < 0.5f && m_params.cropy < 0.5f;
    if (!plain || !engine)
        return false;
    std::shared_ptr<gpu::Shader> vertex;
    if (FAILED(engine->shaderCache()->vertexShader(placedVertexPath(), vertex)))
        return false;
    engine->setNextVertexShader(vertex.get(), m_params.cropx > 0.0f || m_params.cropy > 0.0f);
    return true;
}

QString render::ownId()
{
    return QStringLiteral("{174B310F-1345-4AD4-9A7F-92855532AC69}");
}

QString render::plainShaderId()
{
    return QStringLiteral("4BE968C5B8B24E2DA46BAD794F8F3DBF");
}

QString render::placedPixelPath()
{
    return QStringLiteral(":/PlacedTexture.frag");
}

QString render::placedVertexPath()
{
    return QStringLiteral(":/PlacedVertex.vert");
}

QString render::maskedShaderId()
{
    return QStringLiteral("110FDB920F2546C6B6184CE18D5C2BB1");
}

QString render::maskedColorShaderId()
{
    return QStringLiteral("D42562A84D3B4D72986751F40AD53705");
}

void render::setPlacement(bool fit, double centerX, double centerY, double scale, double angleRadians)
{
    m_fitToFrame = fit;
    m_centerX = centerX;
    m_centerY = centerY;
    m_scale = scale;
    m_angle = angleRadians;
}

void render::setRotation(int degrees)
{
    if (degrees != m_rotation)
        m_rotation = degrees;
}

void render::setAngle(double radians)
{
    m_angle = radians;
}

void render::setScale(double scale)
{
    m_scale = scale;
}

void render::setFitToFrame(bool fit)
{
    m_fitToFrame = fit;
}

void render::setFlip(bool horizontal, bool vertical)
{
    m_mirrorHorizontal = horizontal;
    m_mirrorVertical = vertical;
}

void render::setCrop(double marginX, double marginY)
{
    m_marginX = marginX;
    m_marginY = marginY;
}

void render::setFollowCropCentre(bool follow)
{
    m_followCropCentre = follow;
}

void render::setBrightness(int value)
{
    m_params.brightness = float(value / 400.0);
}

void render::setContrast(int value)
{
    m_params.contrast = float(value / 400.0);
}

void render::setSaturation(int value)
{
    m_params.saturation = float((value + 100) / 100.0);
}

void render::setHue(float degrees)
{
    m_params.hue = degrees;
}

void render::computeTransform(const QSize &targetSize, const QSize &sourceSize, const QRectF &crop)
{
    const double wt = targetSize.width();
    const double ht = targetSize.height();
    const double ws = sourceSize.width();
    const double hs = sourceSize.height();
    const QRectF r = crop.isNull() ? QRectF(0.0, 0.0, ws, hs) : crop;

    m_targetAspect = wt / ht;
    m_sourceAspect = ws / hs;
    const double o = m_targetAspect;
    const double s = m_sourceAspect;

    const QSizeF fitted = QSizeF(ws, hs).scaled(wt, ht, Qt::KeepAspectRatio);

    double a = 0.0;
    double b = 0.0;
    double baseAngle = 0.0;
    if (m_rotation == 90 || m_rotation == 270) {
        a = wt / (r.height() * fitted.height() / hs);
        b = ht / (r.width() * fitted.width() / ws);
        baseAngle = m_rotation == 90 ? 0.5 * kPi : 1.5 * kPi;
    } else {
        a = ht / (r.height() * fitted.height() / hs);
        b = wt / (r.width() * fitted.width() / ws);
        baseAngle = m_rotation == 180 ? kPi : 0.0;
    }

    // k = 1 makes the source's width span the frame's width; the source's y is multiplied by the
    // aspect ratio s / o on the way, so a frame wider than the source needs the factor s / o to
    // show the source's full height. That holds for cropping as much as for fitting: applying the
    // factor only when the source is the wider one would zoom a cropped picture in by the square
    // of the aspect ratio mismatch.
    const double u = m_fitToFrame ? std::min(a, b) : std::max(a, b);
    const double t = o > s ? s / o : 1.0;

    const double k = u * t * m_scale;
    const double angle = baseAngle + m_angle;

    Matrix4 m;
    if (1.0 / k != 1.0) {
        Matrix4 x;
        x.m[0][0] = 1.0 / k;
        x.m[1][1] = 1.0 / k;
        m.premultiply(x);
    }
    if (angle != 0.0) {
        Matrix4 x;
        x.m[0][0] = std::cos(angle);
        x.m[0][1] = -std::sin(angle);
        x.m[1][0] = std::sin(angle);
        x.m[1][1] = std::cos(angle);
        m.premultiply(x);
    }
    if (m_mirrorHorizontal || m_mirrorVertical) {
        Matrix4 x;
        x.m[0][0] = m_mirrorHorizontal ? -1.0 : 1.0;
        x.m[1][1] = m_mirrorVertical ? -1.0 : 1.0;
        m.premultiply(x);
    }
    if (m_centerX != 0.5 || m_centerY != 0.5) {
        Matrix4 x;
        x.m[2][0] = 0.5 - m_centerX;
        x.m[2][1] = (0.5 - m_centerY) / o;
        m.premultiply(x);
    }

    if (m_followCropCentre) {
        // Applied last, in source units: the shader adds the third row to the point it reads, and
        // multiplies the y part by the source aspect after.
        m.m[2][0] += r.center().x() / ws - 0.5;
        m.m[2][1] += (r.center().y() / hs - 0.5) / s;
    }

    renderParams &p = m_params;
    p.m11 = float(m.m[0][0]);
    p.m12 = float(m.m[0][1]);
    p.m13 = float(m.m[0][2]);
    p.m21 = float(m.m[1][0]);
    p.m22 = float(m.m[1][1]);
    p.m23 = float(m.m[1][2]);
    p.m31 = float(m.m[2][0]);
    p.m32 = float(m.m[2][1]);
    p.m33 = float(m.m[2][2]);
    p.saspect = float(s);
    p.daspect = float(o);
    p.dummy3 = 1.0f;
    p.cropx = float(m_marginX);
    p.cropy = float(m_marginY);
}

const render::renderParams &render::params() const
{
    return m_params;
}

bool render::hasNeutralColor() const
{
    return m_params.contrast == 0.0f && m_params.brightness == 0.0f && m_params.hue == 0.0f &&
           m_params.saturation == 1.0f;
}

QString render::shaderFor(bool secondInput) const
{
    if (secondInput)
        return hasNeutralColor() ? maskedShaderId() : maskedColorShaderId();
    return hasNeutralColor() ? plainShaderId() : ownId();
}
