#pragma once
// The one effect class behind every preset filter, plain transition and text layer: a pixel shader
// named by the preset and the clipProperties1 block filled from the clip's effect property hash.
// Presets with a single raw value (the lens distortions) hand the shader that value instead of the
// block. The blur preset is not a single-pass shader: it is routed to the two-pass gaussianBlur;
// Snowflakes, Old Movie, Color Bokeh and Cross Zoom compute their per-frame values on the CPU first
// and are routed to their own classes, kept with the builder.

#include "render/clipproperties1.h"
#include "render/dxeffect.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QVariantHash>
#include <QVector>

#include <memory>

class colorBokeh;
class crossZoom;
class gaussianBlur;
class oldMovie;
class snowflakes;

class effectBuilder : public dxeffect
{
public:
    effectBuilder();
    explicit effectBuilder(const QString &shaderId);

    void setProperties(const QVariantHash &properties, int pass, float progress);
    void setShaderAndProperties(const QString &shaderId, const QVariantHash &properties, int pass, float progress);
    void setRawParameters(const QList<float> &values);

    static QColor variantToColor(const QVariant &value);

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // Writes the target size and the pass direction, as apply does before it draws.
    void setTargetSize(int width, int height);

    // The block the shader receives: clipProperties1, or the raw parameters once they were set. The
    // shaders with a block of their own (lens distortion, directional blur) receive zeros until then.
    const void *constantBlock() const;
    int constantBlockSize() const;
    const clipProperties1 &block() const;
    bool usesRawParameters() const;

private:
    bool readsOwnBlock() const;

    clipProperties1 m_block;
    QVector<float> m_rawParameters;
    bool m_raw = false;
    std::shared_ptr<snowflakes> m_snowflakes;
    std::shared_ptr<oldMovie> m_oldMovie;
    std::shared_ptr<gaussianBlur> m_blur;
    QSize m_blurTargetSize;
    const dxengine *m_blurEngine = nullptr;
    std::shared_ptr<colorBokeh> m_colorBokeh;
    std::shared_ptr<crossZoom> m_crossZoom;
    int m_pass = 0;
    int m_targetWidth = 1;
    int m_targetHeight = 1;
};
