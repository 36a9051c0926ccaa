#pragma once

#include "platform/base/hresult.h"

#include <QPointF>
#include <QTransform>

class TextAnimation;
class TextAnimationCollection;
class TextGlyphRun;
struct TextDrawingContext;

// Draws titles glyph cluster by glyph cluster, each moved, scaled, rotated, faded and blurred by
// the animations attached to its text range. One renderer belongs to each text device context and
// is used only by the thread that draws its frames; its per-cluster state (opacity, blur amount,
// the three matrices) is overwritten for every cluster. Reference counted with a plain integer
// (1 on creation; release() deletes at zero).
//
// Animations act in pixels of the painter's user space: a cluster's rotation and scale are about
// its centre there (the middle of its advance, on the bottom of the line box), whole-text
// animations about the centre of the target picture, and the painter's own transform applies last.
class AnimatedTextRenderer
{
public:
    int addRef();
    int release();

    float pixelsPerDip() const { return m_pixelsPerDip; }

    // Draws the clusters of `glyphRun` starting at the baseline origin, animated by
    // `drawingEffect` (null draws them unanimated).
    HRESULT drawGlyphRun(TextDrawingContext *context, float baselineOriginX, float baselineOriginY,
                         const TextGlyphRun &glyphRun, TextAnimationCollection *drawingEffect);

    // Folds one animation at `time` (thousandths) with `weight` into the cluster state.
    void applyAnimation(TextAnimation *animation, int time, QPointF centre, float weight);

    // Back to an unanimated cluster: opacity 1, no blur, identity matrices.
    void resetClusterState();

    float opacity() const { return m_opacity; }
    float blurAmount() const { return m_blurAmount; }
    const QTransform &scaleMatrix() const { return m_scaleMatrix; }
    const QTransform &translationMatrix() const { return m_translationMatrix; }
    const QTransform &rotationMatrix() const { return m_rotationMatrix; }

private:
    friend HRESULT createAnimatedTextRenderer(float pixelsPerDip, AnimatedTextRenderer **renderer);
    explicit AnimatedTextRenderer(float pixelsPerDip);
    ~AnimatedTextRenderer() = default;

    struct ClusterDraw;
    void drawSharp(const ClusterDraw &draw);
    void drawBlurred(const ClusterDraw &draw);

    float m_opacity = 1.0f;
    float m_blurAmount = 0.0f;
    QTransform m_scaleMatrix;
    QTransform m_translationMatrix;
    QTransform m_rotationMatrix;
    float m_pixelsPerDip = 1.0f;
    int m_referenceCount = 1;
};

// Hands out a new renderer holding one reference.
HRESULT createAnimatedTextRenderer(float pixelsPerDip, AnimatedTextRenderer **renderer);
