/*
 * Turns a motion preset and the current progress into a scale, a translation and a reference point
 * for one shader draw. setProperties stores the kind and direction flags. Each apply then
 * recomputes the block from them and m_progress before the base class draws, so properties and
 * progress must be set first.
 */
#include "render/motion.h"

#include "render/effectkeys.h"

motion::motion(const QString &id)
    : dxeffect(QStringLiteral("motion effect"), id)
{
    setConstantBlock(&m_params, sizeof(m_params));
}

HRESULT motion::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                      const QRectF &destination)
{
    computeParams();
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}

QString motion::shaderId()
{
    return QStringLiteral("{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}");
}

void motion::setProperties(const QVariantHash &properties)
{
    // A missing key reads as 0, which matches no kind: the picture then holds still at zoom 1.1.
    m_type = properties.value(EffectKeys::motionType()).toUInt();
    m_direction = properties.value(EffectKeys::motionDirection()).toUInt();
    m_zoom = 1.1f;
}

const motion::renderParams &motion::computeParams()
{
    float sign = 0.0f;
    if (m_type == ZoomIn)
        sign = 1.0f;
    else if (m_type == ZoomOut)
        sign = -1.0f;

    float refx = 0.5f;
    float refy = 0.5f;
    if (m_type == ZoomIn || m_type == ZoomOut) {
        // Right wins over Left and Bottom over Top if both are set; an axis with no flag keeps
        // 0.5.
        if (m_direction & Right)
            refx = 1.0f;
        else if (m_direction & Left)
            refx = 0.0f;
        if (m_direction & Bottom)
            refy = 1.0f;
        else if (m_direction & Top)
            refy = 0.0f;
    }

    float dx = 0.0f;
    float dy = 0.0f;
    if (m_type == Pan) {
        if (m_direction & Left)
            dx = 1.0f;
        else if (m_direction & Right)
            dx = -1.0f;
        if (m_direction & Bottom)
            dy = -1.0f;
        else if (m_direction & Top)
            dy = 1.0f;
    }

    // With m_zoom 1.1, zooming in runs 1 + 0.1p and zooming out 1.1 - 0.1p, while a pan has sign 0
    // and stays at 1.1.
    const float zoom = (sign > 0.0f ? 1.0f : m_zoom) + m_progress * sign * (m_zoom - 1.0f);
    // At zoom 1.1 this runs from -0.045 through 0 at half progress to +0.045; zooms discard it
    // because dx and dy are 0.
    const float offset = (2.0f * m_progress - 1.0f) * ((zoom - 1.0f) * 0.5f) / zoom;
    const float tx = offset * dx;
    const float ty = offset * dy;

    // M = T * diag(1/Z, 1/Z): the translation row goes through the scale too.
    const float scale = 1.0f / zoom;
    m_params.m11 = scale;
    m_params.m12 = 0.0f;
    m_params.m21 = 0.0f;
    m_params.m22 = scale;
    m_params.m31 = tx * scale;
    m_params.m32 = ty * scale;
    m_params.refx = refx;
    m_params.refy = refy;
    return m_params;
}

const motion::renderParams &motion::params() const
{
    return m_params;
}
