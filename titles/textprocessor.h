#pragma once
// The Qt-drawn title of one text clip, composed into one frame on the GPU.
//
// Per frame: the clip's timing gives the animation progress (a title builds up during its
// in-phase, stands, and dissolves during its out-phase; subtitles fade 0.2 s around their own
// span); the text is rasterised by TextRender into a frame-sized picture, only when one of the
// values it depends on changes (the text key); the picture goes up as a texture, and the preset's
// three chains of shader layers run: the background chain on the frame, the text chain on the text,
// the text drawn over the background, and the overlay chain on the whole. During the out-phase the
// finished frame dissolves back towards the frame without the title.
//
// Every texture comes from the render context's pool and goes back to it on every path: a frame
// holds no more targets after the call than before it, apart from the copies the render context
// keeps per clip (the uploaded text and layer pictures) until it prunes them.
//
// Threads: a processor belongs to one render context and runs on the thread that composes that
// context's frames. The two image caches lock themselves; nothing else is shared.

#include "document/docclip.h"
#include "foundation/time.h"
#include "platform/base/hresult.h"
#include "render/effectbuilder.h"
#include "titles/presetlayer.h"
#include "titles/presetlayerset.h"

#include <QColor>
#include <QHash>
#include <QRect>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <memory>

class ITextLayerHost;
class rendertarget;
class simpleimagecache;
class TextRenderFactory;

namespace gpu {
class Texture;
}

class TextProcessor
{
public:
    // The values of a clip that its text picture depends on.
    struct TextValues
    {
        QString html;
        QString presetId;
        int position = 5;
        float size = 1.0f;
        QString fontFamily;
        // Invalid when not in use: the text colour counts only for the presets whose look takes the
        // clip's text colour ("Classic" and "No preset").
        QColor textColor;
        QColor backColor;
    };

    // What a frame shows of a title at one instant.
    struct Timing
    {
        // False: the frame is left alone.
        bool visible = false;
        // Progress of the layer chains (0 while the clip is still under its left transition).
        float layerProgress = 0.0f;
        // Progress of the text; below 0 the text itself is not drawn.
        float textProgress = -1.0f;
        // False during the out-phase, when the finished frame dissolves back.
        bool inPhase = true;

        bool drawsText() const { return textProgress >= 0.0f; }
    };

    TextProcessor();
    virtual ~TextProcessor();
    TextProcessor(const TextProcessor &) = delete;
    TextProcessor &operator=(const TextProcessor &) = delete;

    // Draws the clip's title over the frame. When it produced a frame, *out receives a target of
    // the context's pool holding the whole frame with the title (one reference for the caller, who
    // gives back its own frame target and keeps this one); otherwise *out is left untouched. Returns
    // 0 when the title is not visible at t; the overlay chain's failure, with no output, when it
    // failed. A negative clipStart or animationStart, or an animationLength below one tick, is
    // replaced by the clip's own position, visible start or duration.
    //
    // The text is laid out top-down. A frame kept bottom-up (as composed frames are) is given as it
    // is with bottomUpFrame set, and the result is bottom-up too: the background and overlay layers
    // draw through their shaders' bottom-up variants, which place their bands and directions as on
    // the upright frame, and the text goes over it turned the frame's way in the same draw. So no
    // upright copy of the frame is made, nor a copy of the result turned back.
    HRESULT render(const DocClipPtr &clip, ITextLayerHost *context, gpu::Texture *frame, rendertarget **out, Time t,
                   Time clipStart, Time animationStart, Time animationLength, bool bottomUpFrame = false);

    // Text pictures are made for this size; a new size forgets them (textures and layers stay).
    void setFrameSize(const QSize &size);
    QSize frameSize() const { return m_frameSize; }

    // The layer set of a preset, made on first use and kept for the processor's life.
    QSharedPointer<PresetLayerSet> presetLayers(const QString &presetId);
    simpleimagecache *textImages() const { return m_textImages.get(); }
    simpleimagecache *textures() const { return m_textures.get(); }
    // The text rectangle (pixels of the text picture) of each text key met since the last size change.
    const QHash<QString, QRect> &textRects() const { return m_textRects; }

    static Timing timingAt(const DocClip &clip, Time t, Time clipStart, Time animationStart, Time animationLength);
    static TextValues textValuesOf(const DocClip &clip);
    // Identifies a text picture: the clip, an MD5 of its text, the preset, position, size, the
    // colours in use and the font family.
    static QString textKey(const QString &clipUuid, const TextValues &values);
    // Fractions of the frame: the text's own rectangle, and the band of the frame it sits in (the
    // whole other dimension), where the background and overlay chains work.
    static QRectF textArea(const QRect &textRect, const QSize &imageSize);
    static QRectF band(int position, const QRect &textRect, const QSize &imageSize);

private:
    enum class Chain { Text, Background, Overlay };
    struct ChainContext;

    QImage textImage(const QString &key, const TextValues &values);
    HRESULT textTexture(const ChainContext &chain, const QString &key, const QImage &image, rendertarget **texture);
    HRESULT runChain(const ChainContext &chain, const QList<PresetLayer> &layers, gpu::Texture *input,
                     rendertarget *ownedInput, rendertarget **result);
    HRESULT layerTexture(const ChainContext &chain, const PresetLayer &layer, float parentProgress,
                         rendertarget **texture);
    bool layerPicture(const QString &path, QImage &picture);
    HRESULT drawChildren(const ChainContext &chain, const PresetLayer &layer, float parentProgress,
                         rendertarget **texture);

    effectBuilder m_builder;
    std::shared_ptr<simpleimagecache> m_textImages;
    std::shared_ptr<simpleimagecache> m_textures;
    QHash<QString, QRect> m_textRects;
    std::shared_ptr<TextRenderFactory> m_factory;
    QSize m_frameSize{-1, -1};
    QHash<QString, QSharedPointer<PresetLayerSet>> m_presetLayers;
};
