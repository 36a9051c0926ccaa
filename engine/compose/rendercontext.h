#pragma once

#include "document/docclip.h"
#include "engine/compose/cliprenderstate.h"
#include "engine/winevent.h"
#include "foundation/time.h"
#include "platform/base/hresult.h"
#include "titles/itextlayerhost.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantHash>

#include <atomic>
#include <memory>
#include <shared_mutex>

struct AVBufferRef;
class decoderpool;
class Document;
class dximagerender;
class dxengine;
class mfvideohelper2;
class photocache;
class rendertarget;
class revvideosource;
class TextProcessor;
class textdevicecontext;
class texteffect;

namespace gpu {
class Device;
}

// Everything one producer of frames (the preview, an export, a project thumbnail) composes with:
// its own GL device and engine (a shader cache and a target pool of the frame size), the bridge
// from decoded frames to textures, the decoder pool, the title renderers, and what it keeps per
// clip between frames.
//
// Threads. The GL device is current only on the thread that composes this context's frames (the
// frame-cache thread of its media processor); init() leaves it current nowhere, so the context
// may be made on any thread and handed over. Every member belongs to the composing thread, with
// two exceptions: the table of clip states changes only under m_clipStatesLock (so that its
// readers elsewhere see whole entries; each entry itself is used on the composing thread only),
// and m_videoBridge is copied under m_bridgeLock. Decode jobs reach the context only through the
// wake event.
class rendercontext : public ITextLayerHost
{
public:
    // What the frames are made for.
    // The threads of each video decoder of an export.
    static constexpr int ExportDecodeThreads = 2;
    enum RenderMode { Preview = 1, Play = 2, Encoding = 3, Crop = 4 };
    // Bits of modeFlags(), derived from the preview mode.
    enum ModeFlag { ModeFlagCrop = 0x2, ModeFlagTrim = 0x4, ModeFlagPip = 0x8 };
    // Switches of the cache word: keep the still clips' layers, and the text renderer's two caches.
    enum Flag { KeepStillLayers = 0x01, KeepLayerTextures = 0x10, KeepTextTextures = 0x20 };
    // Decoder engines: "9" decodes on the CPU, "11" through the VA-API device of the video bridge.
    enum DecoderEngine { SoftwareDecoderEngine = 9, HardwareDecoderEngine = 11 };

    using ClipRecord = ::ClipRecord;

    // The values of a text clip that a title layer reads.
    struct TextClip
    {
        QString uuid;
        // The clip's property table ("Html", "TextPreset", "TextDuration", "TextAnimationSpeed",
        // "TextColor", "TextSize", "TextPosition", "Subtitle").
        QVariantHash properties;
        Time duration = Time::invalid();
        Time clipPos;
        Time startAfterLeftTransition;
        Time durationBetweenTransitions;
    };

    // Empty: init() makes the device and everything on it.
    rendercontext();
    // On a device the caller shares (tools and tests that draw with the same device themselves).
    rendercontext(const std::shared_ptr<gpu::Device> &device, const QSize &frameSize, int mode = Preview);
    ~rendercontext() override;
    rendercontext(const rendercontext &) = delete;
    rendercontext &operator=(const rendercontext &) = delete;

    // Makes the device, the engine of the size, the text processor and the video bridge. The
    // device's HRESULT when no device can be made, E_FAIL when the engine cannot.
    HRESULT init(const QSize &size, int mode);
    bool isValid() const;

    // Registers the resource fonts of the titles. Qt allows that only on the GUI thread, so the
    // engine calls it there at start-up; a context made on the GUI thread calls it itself, and one
    // made elsewhere before it ran has the GUI thread run it (blocking until it did).
    static void registerTextFonts();
    static bool textFontsRegistered();

    // ---- state of the owner, composing thread ----
    Document *document() const { return m_document; }
    void setDocument(Document *document) { m_document = document; }
    QString focusClipUuid() const { return m_focusClipUuid; }
    void setFocusClipUuid(const QString &uuid) { m_focusClipUuid = uuid; }
    QSize frameSize() const { return m_frameSize; }
    // A new output size: the target pool follows (targets still held stay valid for their holders).
    void setFrameSize(const QSize &size);
    QSize outputSize() const { return m_frameSize; }
    // The ZEPCore::Mode last applied, and its flags.
    int previewMode() const { return m_previewMode; }
    void setPreviewMode(int mode);
    quint32 modeFlags() const { return m_modeFlags; }
    quint32 cacheFlags() const { return m_cacheFlags; }
    int flags() const { return int(m_cacheFlags); }
    bool keepTextTextures() const override { return m_cacheFlags & KeepTextTextures; }
    bool keepLayerTextures() const override { return m_cacheFlags & KeepLayerTextures; }
    bool keepStillLayers() const { return m_cacheFlags & KeepStillLayers; }

    dxengine *engine() const override { return m_engine.get(); }
    std::shared_ptr<gpu::Device> device() const { return m_device; }
    int driverType() const { return m_driverType; }
    bool multithreadProtected() const { return m_multithreadProtected; }

    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    static QString modeName(int mode);
    QString modeName() const { return modeName(m_mode); }
    bool renderNow() const { return m_renderNow; }
    void setRenderNow(bool renderNow) { m_renderNow = renderNow; }
    bool scrubbing() const { return m_scrubbing; }
    void setScrubbing(bool scrubbing) { m_scrubbing = scrubbing; }
    bool readBackFlag() const { return m_readBackFlag; }
    void setReadBackFlag(bool flag) { m_readBackFlag = flag; }
    bool softwareDecoding() const { return m_softwareDecoding; }
    void setSoftwareDecoding(bool software) { m_softwareDecoding = software; }
    bool cropRender() const { return m_cropRender; }
    void setCropRender(bool cropRender) { m_cropRender = cropRender; }

    // ---- decoding ----
    // Made by the composition's first prepare step; null before.
    decoderpool *decoders() const { return m_decoders.get(); }
    void setDecoders(std::unique_ptr<decoderpool> decoders);
    // The frame-cache thread's wake event, set by decode jobs.
    std::shared_ptr<WinEvent> wakeEvent() const { return m_wakeEvent; }
    void setWakeEvent(const std::shared_ptr<WinEvent> &event) { m_wakeEvent = event; }
    // Any thread: the player switches the engine while its thread composes; the next decoder pool
    // takes it.
    int decoderEngine() const { return m_decoderEngine.load(); }
    void setDecoderEngine(int engine) { m_decoderEngine.store(engine); }
    // The hardware decoding device for the decoder engine, one reference for the caller (null with
    // S_OK for engine "9", which decodes on the CPU); E_FAIL for other engine numbers, and the
    // bridge's failure when engine "11" has no device.
    HRESULT videoDeviceManager(AVBufferRef **manager) const;
    std::shared_ptr<mfvideohelper2> videoBridge() const;
    // The read-back renderer of the video layer, made on first use.
    dximagerender *imageReader();

    // ---- per clip ----
    // The clip's state, made on first access (the table is locked while it grows). The reference
    // stays valid until the state is dropped, on this same thread.
    ClipRenderState &clipState(const QString &clipUuid);
    ClipRecord &clipData(const QString &clipUuid) override { return clipState(clipUuid); }
    // The state when it exists, else null; never makes one.
    ClipRenderState *findClipState(const QString &clipUuid) const;
    // Safe on any thread.
    bool hasClipState(const QString &clipUuid) const;
    int clipStateCount() const;
    bool hasClipData(const QString &clipUuid) const { return hasClipState(clipUuid); }
    int clipDataCount() const { return clipStateCount(); }
    // Destroys the state of every clip not in the set: its targets go back to the pool, its
    // readers and stores are released.
    void dropClipStates(const QSet<QString> &keep);
    void pruneClipData(const QSet<QString> &keep) { dropClipStates(keep); }
    // What the photo layer learnt of each file's format (bits of cliplayer's photo probe).
    QHash<QString, int> &photoStatus() { return m_photoStatus; }

    // The reversed clip's store, opened; null when it cannot be (tried again on the next call).
    std::shared_ptr<revvideosource> reverseSource(const DocClipPtr &clip);
    bool isFocusedVideoClip() const;

    std::shared_ptr<photocache> photoCache() const { return m_photoCache; }
    void setPhotoCache(const std::shared_ptr<photocache> &cache) { m_photoCache = cache; }

    // ---- the user's watermark of an export ----
    QImage watermarkImage() const { return m_watermarkImage; }
    void setWatermarkImage(const QImage &image) { m_watermarkImage = image; }
    QString watermarkPath() const { return m_watermarkPath; }
    void setWatermarkPath(const QString &path) { m_watermarkPath = path; }
    int watermarkPosition() const { return m_watermarkPosition; }
    void setWatermarkPosition(int position) { m_watermarkPosition = position; }
    double watermarkOpacity() const { return m_watermarkOpacity; }
    void setWatermarkOpacity(double opacity) { m_watermarkOpacity = opacity; }

    // Unbinds the engine's state and submits the queued work.
    void flush();

    // How many source pictures the clip layers uploaded (diagnostics: cached still layers upload none).
    void countLayerUpload() { ++m_layerUploads; }
    int layerUploads() const { return m_layerUploads; }

    // Draws the titles of the presets that have no animated effect; lives as long as the context.
    TextProcessor *textProcessor() const { return m_textProcessor.get(); }

    // Made and initialised on first use; null while it cannot be (the next call tries again).
    textdevicecontext *textDeviceContext();
    void setTextScale(float scale);
    float textScale() const { return m_scale; }
    void setScale(float scale) { setTextScale(scale); }
    float scale() const { return m_scale; }

    // Draws the title of a text clip into the frame: the animated presets through the text device
    // context, the others through the text processor. `frame` may be replaced by another target of
    // the pool: the caller's reference to the old one is then given back, and the caller holds one
    // reference to the new one.
    HRESULT drawTextLayer(const DocClipPtr &clip, Time frameTime, rendertarget **frame);
    // What the title layer reads of a clip, read under the clip's own lock.
    static TextClip textClipOf(const DocClip &clip);

    // The progress (0 to 1) of an animated title at the frame time.
    static float textAnimationProgress(const TextClip &clip, Time frameTime);
    // The text a title shows, from the clip's "Html" (rich text is reduced to its plain text).
    static QString titleText(const QString &html);

private:
    HRESULT drawTextEffect(texteffect *effect, const TextClip &clip, Time frameTime, rendertarget *frame);
    HRESULT drawQtText(const DocClipPtr &clip, Time frameTime, rendertarget **frame);

    HRESULT initOnDevice(const QSize &size, int mode);
    // The document's folder of reverse stores, made when missing; empty when it cannot be.
    QString previewCacheFolder() const;
    void makeTextProcessor();

    Document *m_document = nullptr;
    QString m_focusClipUuid;
    QSize m_frameSize;
    int m_previewMode = 0;
    quint32 m_modeFlags = 0;
    quint32 m_cacheFlags = KeepStillLayers | KeepLayerTextures | KeepTextTextures;
    std::unique_ptr<dxengine> m_engine;
    std::unique_ptr<TextProcessor> m_textProcessor;
    std::shared_ptr<gpu::Device> m_device;
    int m_mode = 0;
    bool m_renderNow = false;
    bool m_scrubbing = false;
    bool m_readBackFlag = false;
    bool m_softwareDecoding = false;
    bool m_cropRender = false;
    // The table is locked while it changes; entries are shared so that one being used survives a drop.
    QHash<QString, std::shared_ptr<ClipRenderState>> m_clipStates;
    QHash<QString, int> m_photoStatus;
    // The standard library's, not Qt's: ThreadSanitizer sees its ordering.
    mutable std::shared_mutex m_clipStatesLock;
    QImage m_watermarkImage;
    QString m_watermarkPath;
    int m_watermarkPosition = 7;
    double m_watermarkOpacity = 1.0;
    std::unique_ptr<decoderpool> m_decoders;
    std::shared_ptr<WinEvent> m_wakeEvent;
    std::atomic<int> m_decoderEngine{SoftwareDecoderEngine};
    mutable std::shared_mutex m_bridgeLock;
    std::shared_ptr<mfvideohelper2> m_videoBridge;
    std::shared_ptr<dximagerender> m_imageReader;
    float m_scale = 1.0f;
    std::unique_ptr<textdevicecontext> m_textDeviceContext;
    std::shared_ptr<photocache> m_photoCache;
    bool m_multithreadProtected = false;
    int m_driverType = 0;
    int m_layerUploads = 0;
};
