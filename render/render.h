#pragma once
// "basic render": places one picture in the output frame. Every clip, photo, text layer and
// watermark reaches the frame through it.
//
// The placement is a 3x3 matrix in the row-vector convention that maps a destination point, taken
// relative to the frame centre with y in units of the frame width, to the source point:
// centre shift, then mirroring, then rotation (quarter turns plus a free angle), then 1/k scaling,
// where k fits (or crops) the source into the frame. The shader multiplies the source y by the
// source aspect, so one matrix serves every pair of sizes. Opacity, margins and the colour
// adjustment ride along in the same constant block.

#include "render/dxeffect.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

class render : public dxeffect
{
public:
    struct renderParams
    {
        float m11 = 1.0f, m12 = 0.0f, m13 = 0.0f;
        float m21 = 0.0f, m22 = 1.0f, m23 = 0.0f;
        float m31 = 0.0f, m32 = 0.0f, m33 = 1.0f;
        float saspect = 1.0f;
        float daspect = 1.0f;
        float dummy3 = 1.0f; // opacity
        float contrast = 0.0f;
        float brightness = 0.0f;
        float saturation = 1.0f;
        float hue = 0.0f; // degrees
        float cropx = 0.0f;
        float cropy = 0.0f;
        float dummy4 = 0.0f;
        float dummy5 = 0.0f;
    };
    static_assert(sizeof(renderParams) == 80, "renderParams must match the render shaders' block");

    render();

    // Draws input into target: clear first when asked, source crop in pixels of the input (null:
    // the whole input), destination in fractions of the target (null: the whole target).
    HRESULT draw(dxengine *engine, gpu::Texture *input, gpu::Texture *target, bool clear, const QRectF &crop,
                 const QRectF &destination, double opacity);
    // The same, masked by the alpha of a second input read at the same source point (may be null).
    HRESULT drawWithInput(dxengine *engine, gpu::Texture *input, gpu::Texture *secondInput, gpu::Texture *target,
                          const QRectF &crop, bool clear, const QRectF &destination, double opacity);

    void setPlacement(bool fit, double centerX, double centerY, double scale, double angleRadians);
    void setRotation(int degrees);
    void setAngle(double radians);
    void setScale(double scale);
    void setFitToFrame(bool fit);
    void setFlip(bool horizontal, bool vertical);
    void setCrop(double marginX, double marginY);
    // A crop anywhere in its texture (a decoder's surface holds its picture in the top-left corner)
    // is read around its own centre. Off, the crop is taken as centred in its texture, which is how
    // uploaded pictures are placed; their half-pixel of rounding then stays as it always was.
    void setFollowCropCentre(bool follow);
    void setBrightness(int value);
    void setContrast(int value);
    void setSaturation(int value);
    void setHue(float degrees);

    // Fills the matrix, the aspects and the margins of the block for a source of sourceSize (read
    // through the crop rectangle in source pixels; a null rectangle is the whole source) drawn into
    // a target of targetSize. Opacity is reset to 1.
    void computeTransform(const QSize &targetSize, const QSize &sourceSize, const QRectF &crop);

    const renderParams &params() const;
    bool hasNeutralColor() const;
    // The pixel shader a draw uses: with or without colour adjustment, with or without a mask.
    QString shaderFor(bool secondInput) const;

    static QString ownId();
    static QString plainShaderId();
    static QString maskedShaderId();
    // The plain placement's cheaper form: the source point computed by a vertex stage of its own
    // and interpolated, the pixel stage a single read (see the shaders' comments).
    static QString placedVertexPath();
    static QString placedPixelPath();
    static QString maskedColorShaderId();

private:
    HRESULT drawInputs(dxengine *engine, gpu::Texture *const *inputs, int count, const QString &shaderId,
                       gpu::Texture *target, bool clear, const QRectF &crop, const QRectF &destination, double opacity);
    // True when the draw of shaderId can be made by the placed texture's pair of stages; then the
    // engine's next draw has the placement's vertex stage.
    bool drawsAsPlacedTexture(dxengine *engine, const QString &shaderId) const;

    renderParams m_params;
    double m_targetAspect = 1.0;
    double m_sourceAspect = 1.0;
    double m_scale = 1.0;
    double m_centerX = 0.5;
    double m_centerY = 0.5;
    double m_angle = 0.0;
    double m_marginX = 0.0;
    double m_marginY = 0.0;
    int m_rotation = 0;
    bool m_mirrorHorizontal = false;
    bool m_mirrorVertical = false;
    bool m_fitToFrame = true;
    bool m_followCropCentre = false;
};
