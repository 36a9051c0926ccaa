#pragma once

#include "platform/base/hresult.h"
#include "titles/resourcefontcollection.h"

#include <QBrush>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>

class AnimatedTextRenderer;
class ResourceFontContext;
class TextBitmap;
class TextFormat;
class TextLayout;
class dxengine;
struct TextDrawingContext;

namespace gpu {
class Device;
class Texture;
} // namespace gpu

// Draws the animated titles of one render context: text formats and layouts with the system's and
// the program's own fonts, painted glyph cluster by glyph cluster by an AnimatedTextRenderer into
// premultiplied pictures that become the engine's textures. The render context creates it the
// first time a frame needs animated text and keeps it; everything here runs on the thread that
// composes that context's frames.
class textdevicecontext
{
public:
    textdevicecontext();
    ~textdevicecontext();
    textdevicecontext(const textdevicecontext &) = delete;
    textdevicecontext &operator=(const textdevicecontext &) = delete;

    // Makes the context usable on the engine's device with the frame scale. On a failure the
    // objects made so far stay until release(); lastError() tells which step failed and why.
    HRESULT init(dxengine *engine, float scale);
    void release();

    dxengine *engine() const { return m_engine; }
    void setScale(float scale) { m_scale = scale; }
    float scale() const { return m_scale; }
    void setTextScale(float textScale) { m_textScale = textScale; }
    float textScale() const { return m_textScale; }

    // The working surface for blurred glyphs: its size bounds what the renderer may use.
    HRESULT setTarget(gpu::Texture *texture);
    QSizeF targetSize() const;

    // A drawing surface on a render target texture (the view of a pooled target).
    HRESULT createBitmapFromView(gpu::Texture *view, std::shared_ptr<TextBitmap> &bitmap);
    void setDrawTarget(const std::shared_ptr<TextBitmap> &bitmap);
    HRESULT clearTarget();
    HRESULT createSolidColorBrush(const QColor &color, QBrush &brush) const;
    // The format of the family at size × scale × textScale pixels: the installed family of that
    // name (case ignored, or the free family standing in for it), else the resource fonts' one.
    HRESULT createTextFormat(const QString &family, float size, std::unique_ptr<TextFormat> &format);
    HRESULT createTextLayout(const QString &text, const TextFormat &format, float maxWidth, float maxHeight,
                             std::unique_ptr<TextLayout> &layout) const;
    HRESULT deviceContextSize(QSizeF &size) const;
    // Draws the layout into the draw target with the box's top left at (originX, originY).
    HRESULT drawTextLayout(TextDrawingContext *context, TextLayout *layout, float originX, float originY, bool clear);

    // Looks the family up among the installed fonts, not the program's own: S_OK with the name as
    // installed, or HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
    HRESULT findSystemFamily(const QString &family, QString *installedName) const;
    const ResourceFontCollection &fontCollection() const { return m_fontCollection; }

    // "<step>. HR=0x<code>.<description>" of the last failed init, empty after a successful one.
    QString lastError() const { return m_lastError; }

    // Horizontal and vertical alignment of a title from its position on the 3 x 3 grid (1 is the
    // top left, 9 the bottom right; anything else is the centre).
    static int dwriteTextAlignment(int position);
    static int dwriteParagraphAlignment(int position);

private:
    dxengine *m_engine = nullptr;
    float m_textScale = 1.0f;
    float m_scale = 1.0f;
    AnimatedTextRenderer *m_renderer = nullptr;
    std::shared_ptr<gpu::Device> m_device;
    std::shared_ptr<TextBitmap> m_drawTarget;
    std::shared_ptr<gpu::Texture> m_targetTexture;
    QImage m_scratchImage;
    std::unique_ptr<ResourceFontContext> m_fontContext;
    ResourceFontCollection m_fontCollection;
    QString m_lastError;
};
