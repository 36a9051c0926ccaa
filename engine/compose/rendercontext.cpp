/*
 * Keeps together what composing one output needs on one GPU device: the drawing engine with its
 * target pool, the text tools, the bridge for decoded frames, the decoders and a state per clip.
 * Either init() or the constructor taking a device leads to initOnDevice(), which builds the parts
 * in dependency order, and isValid() tells whether that worked. Decoders come in through
 * setDecoders() and take their limits from the mode, frame size and bridge set up by then. Title
 * drawing enters at drawTextLayer(), which picks an animated effect or the Qt text path. The
 * bridge pointer and the clip state table have their own shared mutexes; the other members are
 * used here without a lock.
 */
#include "engine/compose/rendercontext.h"

#include "document/document.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/compose/photocache.h"
#include "engine/compose/revvideosource.h"
#include "engine/core.h"
#include "engine/zepcore.h"
#include "foundation/fileutils.h"
#include "foundation/propertykeys.h"
#include "platform/gpu/gpudevice.h"
#include "render/dxengine.h"
#include "render/dximagerender.h"
#include "render/graphicsdevices.h"
#include "render/render.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "storage/documentsstorage.h"
#include "titles/adventure.h"
#include "titles/blurtext.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffect.h"
#include "titles/textprocessor.h"
#include "titles/textrenderfactory.h"
#include "uilib/capplicaiton.h"

#include <QColor>
#include <QCoreApplication>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>

namespace PK = PropertyKeys;

namespace {

// Process-wide, since fonts are registered once for all contexts; atomic because contexts may be
// made on several threads.
std::atomic<bool> s_textFontsRegistered{false};

// Without an application object the answer is true, so makeTextProcessor() never tries to post a
// call to a null object.
bool onGuiThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace

rendercontext::rendercontext() = default;

// The result of initOnDevice() is not passed on, so a caller has to ask isValid() before using the
// context.
rendercontext::rendercontext(const std::shared_ptr<gpu::Device> &device, const QSize &frameSize, int mode)
    : m_device(device)
{
    initOnDevice(frameSize, mode);
}

rendercontext::~rendercontext()
{
    // The pool first: its readers' decode jobs may still be running and hold the bridge's device.
    m_decoders.reset();
    // An empty keep set drops every state. This happens while the engine and device still exist,
    // because the states own targets and readers.
    dropClipStates({});
    m_mode = 0;
    // The text context was initialised with a raw pointer to m_engine, so it has to go before the
    // engine does.
    if (m_textDeviceContext)
        m_textDeviceContext->release();
    m_textDeviceContext.reset();
    m_imageReader.reset();
    m_engine.reset();
    m_textProcessor.reset();
    {
        // Exclusive, because another thread may be copying the pointer in videoBridge(). A copy
        // taken earlier keeps the bridge alive beyond this reset.
        std::unique_lock<std::shared_mutex> locker(m_bridgeLock);
        m_videoBridge.reset();
    }
    m_device.reset();
    m_photoStatus.clear();
    m_photoCache.reset();
}

HRESULT rendercontext::init(const QSize &size, int mode)
{
    m_mode = mode;
    m_frameSize = size;
    // The first context of the process takes over the device the start-up probe proved; a
    // context of its own costs a second driver context for nothing.
    std::shared_ptr<gpu::Device> device = core::instance().takeProbedDevice();
    // Only a newly created device reports its driver type here; for one taken over from the probe,
    // initOnDevice() derives it from the device.
    if (!device) {
        const bool videoSupport = core::instance().capabilities() & core::GlContext;
        const HRESULT hr = createD3D11Device(device, nullptr, videoSupport, &m_driverType, nullptr);
        if (FAILED(hr) || !device)
            return FAILED(hr) ? hr : E_FAIL;
    }
    m_device = device;
    return initOnDevice(size, mode);
}

// Returns early when a part cannot be made and leaves the later ones unset, which isValid() then
// reports as false.
HRESULT rendercontext::initOnDevice(const QSize &size, int mode)
{
    m_mode = mode;
    m_frameSize = size;
    if (!m_device)
        return E_FAIL;
    // Zero means not known yet; a type already reported by createD3D11Device() is kept.
    if (!m_driverType)
        m_driverType = m_device->driverKind() == gpu::DriverKind::Software ? DriverTypeSoftware : DriverTypeHardware;
    // A GL context is used by one thread at a time, so there is no multithread protection to switch
    // on: the composing thread is the only one that draws, and decode jobs hand over CPU frames.
    m_multithreadProtected = false;
    m_engine = dxengine::create(m_device, size);
    if (!m_engine)
        return E_FAIL;
    makeTextProcessor();
    {
        std::unique_lock<std::shared_mutex> locker(m_bridgeLock);
        m_videoBridge = std::make_shared<mfvideohelper2>(m_device, size);
    }
    // Covers decoders that were set before the bridge existed. setDecoders() covers the opposite
    // order, so the draw bound gets set either way.
    if (m_decoders)
        m_decoders->setDrawBound(size);
    // Whoever composes takes the device over; it must not stay current on the creating thread.
    if (m_device->isCurrent())
        m_device->doneCurrent();
    return S_OK;
}

// Must leave the fonts registered before the processor is built. From another thread the call
// blocks until the GUI thread has run the registration, so the GUI thread must be handling events
// and must not itself be waiting for this thread, or both stand still.
void rendercontext::makeTextProcessor()
{
    if (!textFontsRegistered()) {
        if (onGuiThread())
            registerTextFonts();
        else
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { registerTextFonts(); }, Qt::BlockingQueuedConnection);
    }
    m_textProcessor = std::make_unique<TextProcessor>();
}

// Does nothing on any thread but the GUI one, and nothing the second time.
void rendercontext::registerTextFonts()
{
    if (s_textFontsRegistered.load() || !onGuiThread())
        return;
    // The factory registers every resource font the title looks name, and the substitutes.
    TextRenderFactory factory;
    // Set only after the factory is built, so whoever reads true finds the fonts in place.
    s_textFontsRegistered.store(true);
}

bool rendercontext::textFontsRegistered()
{
    return s_textFontsRegistered.load();
}

bool rendercontext::isValid() const
{
    return m_device && m_engine && videoBridge() && m_textProcessor;
}

// Resizes the pool's targets only. The bridge's surface and the draw bound taken from it keep the
// size given at initialisation.
void rendercontext::setFrameSize(const QSize &size)
{
    m_frameSize = size;
    if (m_engine && m_engine->targetPool())
        m_engine->targetPool()->setSize(size.width(), size.height());
}

void rendercontext::setPreviewMode(int mode)
{
    m_previewMode = mode;
    // Clearing all three bits first leaves at most one of them set, and a mode without a case
    // below ends with none. Other bits of m_modeFlags are untouched.
    m_modeFlags &= ~quint32(ModeFlagCrop | ModeFlagTrim | ModeFlagPip);
    switch (mode) {
    case ZEPCore::ModeCrop:
        m_modeFlags |= ModeFlagCrop;
        break;
    case ZEPCore::ModeTrim:
        m_modeFlags |= ModeFlagTrim;
        break;
    case ZEPCore::ModePip:
        m_modeFlags |= ModeFlagPip;
        break;
    default:
        break;
    }
}

QString rendercontext::modeName(int mode)
{
    switch (mode) {
    case Preview:
        return QStringLiteral("Preview");
    case Play:
        return QStringLiteral("Play");
    case Encoding:
        return QStringLiteral("Encoding");
    case Crop:
        return QStringLiteral("Crop");
    default:
        return QStringLiteral("Undefined");
    }
}

// The mode, watermark path and frame size are read at this moment, so they have to be set before
// the call; a null pointer just removes the decoders.
void rendercontext::setDecoders(std::unique_ptr<decoderpool> decoders)
{
    m_decoders = std::move(decoders);
    // Decode jobs convert each frame at the size the bridge draws it into.
    const std::shared_ptr<mfvideohelper2> bridge = videoBridge();
    if (m_decoders && bridge)
        m_decoders->setDrawBound(bridge->surfaceSize());
    // An export writes an untouched clip's pictures of its frame size as decoded (DirectFrame::find).
    if (m_decoders && m_mode == Encoding && m_watermarkPath.isEmpty())
        m_decoders->setDirectSize(m_frameSize);
    // An export's encoder takes most of the processors and its decoders run ahead of it: two
    // threads a decoder decode a 1080p picture several times faster than x264 writes it, where
    // FFmpeg's own choice (one a processor, and one) gives every decoder opened for a clip as many
    // threads and a picture in flight for each.
    if (m_decoders && m_mode == Encoding)
        m_decoders->setDecodeThreads(ExportDecodeThreads);
}

// S_OK with a null manager means software decoding, not a failure. With the hardware engine the
// caller receives a reference of its own and has to unref it.
HRESULT rendercontext::videoDeviceManager(AVBufferRef **manager) const
{
    if (!manager)
        return E_INVALIDARG;
    *manager = nullptr;
    if (m_decoderEngine == SoftwareDecoderEngine)
        return S_OK;
    if (m_decoderEngine != HardwareDecoderEngine)
        return E_FAIL;
    const std::shared_ptr<mfvideohelper2> bridge = videoBridge();
    if (!bridge)
        return E_FAIL;
    return bridge->dxgiDeviceManager(manager);
}

// Returns a counted copy rather than a raw pointer, so the caller can go on using the bridge after
// the lock is gone, even if the context drops it meanwhile.
std::shared_ptr<mfvideohelper2> rendercontext::videoBridge() const
{
    std::shared_lock<std::shared_mutex> locker(m_bridgeLock);
    return m_videoBridge;
}

dximagerender *rendercontext::imageReader()
{
    if (!m_imageReader && m_device)
        m_imageReader = std::make_shared<dximagerender>(m_device);
    return m_imageReader.get();
}

// Finds or creates the state. The usual hit needs only the shared lock. The table holds pointers,
// so the returned reference survives rehashing when other clips are added, but not
// dropClipStates() for this clip.
ClipRenderState &rendercontext::clipState(const QString &clipUuid)
{
    {
        std::shared_lock<std::shared_mutex> locker(m_clipStatesLock);
        const auto found = m_clipStates.constFind(clipUuid);
        if (found != m_clipStates.constEnd())
            return *found.value();
    }
    // Between the two locks another thread may have added the same clip, hence the second null
    // check: its state is then used instead of being replaced.
    std::unique_lock<std::shared_mutex> locker(m_clipStatesLock);
    std::shared_ptr<ClipRenderState> &state = m_clipStates[clipUuid];
    if (!state)
        state = std::make_shared<ClipRenderState>();
    return *state;
}

// Never creates a state: an unknown clip gives null. The raw pointer is good only as long as the
// table keeps that clip.
ClipRenderState *rendercontext::findClipState(const QString &clipUuid) const
{
    std::shared_lock<std::shared_mutex> locker(m_clipStatesLock);
    return m_clipStates.value(clipUuid).get();
}

bool rendercontext::hasClipState(const QString &clipUuid) const
{
    std::shared_lock<std::shared_mutex> locker(m_clipStatesLock);
    return m_clipStates.contains(clipUuid);
}

int rendercontext::clipStateCount() const
{
    std::shared_lock<std::shared_mutex> locker(m_clipStatesLock);
    return m_clipStates.size();
}

void rendercontext::dropClipStates(const QSet<QString> &keep)
{
    // Destroyed outside the lock: a state's targets, readers and stores may take their time.
    QList<std::shared_ptr<ClipRenderState>> dropped;
    {
        std::unique_lock<std::shared_mutex> locker(m_clipStatesLock);
        for (auto it = m_clipStates.begin(); it != m_clipStates.end();) {
            if (keep.contains(it.key())) {
                ++it;
            } else {
                dropped.append(it.value());
                it = m_clipStates.erase(it);
            }
        }
    }
    dropped.clear();
}

// Opens the clip's reverse store once and then hands out the same one. A failed attempt leaves
// state.reverse null, so the next call tries again.
std::shared_ptr<revvideosource> rendercontext::reverseSource(const DocClipPtr &clip)
{
    if (!clip)
        return nullptr;
    ClipRenderState &state = clipState(clip->uuid());
    if (state.reverse)
        return state.reverse;
    state.rotation = clip->rotation();
    const QString folder = previewCacheFolder();
    std::shared_ptr<revvideosource> store;
    if (!folder.isEmpty()) {
        store = std::make_shared<revvideosource>(folder + QLatin1Char('/') + clip->uuid() + QStringLiteral(".rev"));
        if (!store->openFile())
            store.reset();
    }
    state.reverse = store;
    return store;
}

// Empty when there is no document, when its uuid is not a project uuid or when the folder cannot
// be made. The uuid becomes part of the path, so the check has to come before the path is built.
QString rendercontext::previewCacheFolder() const
{
    if (!m_document || !DocumentsStorage::isProjectUuid(m_document->uuid()))
        return QString();
    const QString folder =
        CApplicaiton::dataFolderPath(QStringLiteral("previewcache")) + QLatin1Char('/') + m_document->uuid();
    if (!ensureDir(folder))
        return QString();
    return folder;
}

bool rendercontext::isFocusedVideoClip() const
{
    if (m_focusClipUuid.isEmpty() || !(m_modeFlags & ModeFlagCrop) || !m_document)
        return false;
    const DocClipPtr clip = m_document->clip(m_focusClipUuid);
    // Every type except a photo counts as video here.
    return clip && clip->type() != Enums::PhotoClip;
}

void rendercontext::flush()
{
    if (m_engine)
        m_engine->flush();
}

// Made on first use with the current scale. A context whose init fails is released and not stored,
// so a later call starts afresh.
textdevicecontext *rendercontext::textDeviceContext()
{
    if (!m_textDeviceContext && m_engine) {
        auto context = std::make_unique<textdevicecontext>();
        if (SUCCEEDED(context->init(m_engine.get(), m_scale)))
            m_textDeviceContext = std::move(context);
        else
            context->release();
    }
    return m_textDeviceContext.get();
}

void rendercontext::setTextScale(float scale)
{
    m_scale = scale;
    if (m_textDeviceContext)
        m_textDeviceContext->setScale(scale);
}

// Plain text is returned untouched, because parsing it as HTML would collapse its line breaks and
// runs of spaces.
QString rendercontext::titleText(const QString &html)
{
    if (Qt::mightBeRichText(html))
        return QTextDocumentFragment::fromHtml(html).toPlainText();
    return html;
}

// Share of the title animation done at frameTime, from 0 to 1. With no stored duration, a 4000 ms
// preset at speed 2 lasts 2000 ms, so 500 ms after the start gives 0.25. If only 1000 ms lie
// between the transitions, the duration is cut to that and the result is 0.5.
float rendercontext::textAnimationProgress(const TextClip &clip, Time frameTime)
{
    const QString preset = clip.properties.value(PK::TextPreset).toString();
    const QVariant storedDuration = clip.properties.value(PK::TextDuration);
    Time duration = storedDuration.canConvert<Time>() && storedDuration.value<Time>().isValid()
                        ? storedDuration.value<Time>()
                        : Time::fromMsecs(preset == QLatin1String(blurtext::PresetId) ||
                                                  preset == QLatin1String(adventure::PresetId)
                                              ? 6000
                                              : 4000);
    bool numeric = false;
    const double speed = clip.properties.value(PK::TextAnimationSpeed).toDouble(&numeric);
    // A zero or negative speed would stop or reverse time; such a value is taken as the normal pace.
    if (numeric && speed > 0.0)
        duration = duration / speed;
    if (clip.durationBetweenTransitions.isValid() && duration > clip.durationBetweenTransitions)
        duration = clip.durationBetweenTransitions;
    // A zero length counts as finished, which also keeps the division below from dividing by zero.
    if (duration.ticks() <= 0)
        return 1.0f;
    const double progress = double((frameTime - clip.startAfterLeftTransition).ticks()) / double(duration.ticks());
    return float(qBound(0.0, progress, 1.0));
}

rendercontext::TextClip rendercontext::textClipOf(const DocClip &clip)
{
    TextClip values;
    values.uuid = clip.uuid();
    values.properties = clip.properties();
    values.duration = clip.clipDuration();
    values.clipPos = clip.clipPos();
    values.startAfterLeftTransition = clip.startAfterLeftTransition();
    values.durationBetweenTransitions = clip.durationBetweenTransitions();
    return values;
}

// On return *frame may be a different target: the Qt path can swap it and release the old one,
// while an effect draws into the given one. An empty text or invalid duration is a success that
// draws nothing.
HRESULT rendercontext::drawTextLayer(const DocClipPtr &clip, Time frameTime, rendertarget **frame)
{
    if (!clip || !frame || !*frame)
        return E_INVALIDARG;
    const TextClip values = textClipOf(*clip);
    const QString html = values.properties.value(PK::Html).toString();
    if (html.isEmpty() || !values.duration.isValid())
        return S_OK;

    ClipRecord &record = clipData(values.uuid);
    if (!record.textEffectLookedUp) {
        record.textEffect = texteffect::create(values.properties.value(PK::TextPreset).toString());
        // The seed comes from the clip's uuid, so it does not depend on when or in which context
        // the effect is made.
        if (record.textEffect)
            record.textEffect->setRandomSeed(texteffect::seedOf(values.uuid));
        // A flag is needed beside the pointer, because a null effect is a valid answer: such clips
        // go to drawQtText() without a new lookup for each frame.
        record.textEffectLookedUp = true;
    }
    if (record.textEffect)
        return drawTextEffect(record.textEffect.get(), values, frameTime, *frame);
    return drawQtText(clip, frameTime, frame);
}

HRESULT rendercontext::drawQtText(const DocClipPtr &clip, Time frameTime, rendertarget **frame)
{
    if (m_textProcessor->frameSize() != m_frameSize)
        m_textProcessor->setFrameSize(m_frameSize);
    Time clipStart = clip->clipPos();
    Time animationStart = clip->startAfterLeftTransition();
    Time animationLength = clip->durationBetweenTransitions();
    if (clip->type() == Enums::TextClip && clip->property(PK::Subtitle).toBool()) {
        // Subtitles fade in during the 0.2 s before their position and out during the 0.2 s after.
        const Time fade(2000000);
        clipStart -= fade;
        animationStart -= fade;
        // One fade before and one after. A subtitle at 10 s lasting 3 s is animated from 9.8 s for
        // 3.4 s, thus up to 13.2 s.
        animationLength += fade * 2;
    }
    // Composed frames are kept bottom-up; the text processor draws titles over them as they are.
    rendertarget *out = nullptr;
    const HRESULT hr = m_textProcessor->render(clip, this, (*frame)->shaderResourceView(), &out, frameTime, clipStart,
                                               animationStart, animationLength, true);
    // The processor reads the old frame as its background and delivers a new target, so the old
    // one can be released only after render() returns. Without a new target the caller keeps its
    // frame.
    if (out) {
        (*frame)->release();
        *frame = out;
    }
    return hr;
}

HRESULT rendercontext::drawTextEffect(texteffect *effect, const TextClip &clip, Time frameTime, rendertarget *frame)
{
    textdevicecontext *context = textDeviceContext();
    if (!context)
        return E_FAIL;

    const float progress = textAnimationProgress(clip, frameTime);
    QColor color = clip.properties.value(PK::TextColor).value<QColor>();
    if (!color.isValid())
        color = Qt::white;
    bool numeric = false;
    double textSize = clip.properties.value(PK::TextSize).toDouble(&numeric);
    if (!numeric)
        textSize = 1.0;
    // Sizes are relative to a short side of 540 pixels. At size 1.0 both 1920x1080 and 1080x1920
    // give 2.0, so turning the frame does not change the text size.
    const float textScale = float(textSize * std::min(m_frameSize.width(), m_frameSize.height()) / 540.0);
    context->setTextScale(textScale);

    // The working surface for blurred glyphs grows with the text.
    const double minimumWidth = 80.0 * m_scale * textScale;
    const double minimumHeight = 200.0 * m_scale * textScale;
    const QSizeF targetSize = context->targetSize();
    if (targetSize.width() < minimumWidth || targetSize.height() < minimumHeight) {
        std::shared_ptr<gpu::Texture> texture;
        // Rounded up so that the surface is not smaller than the minimum just tested. With a 720
        // pixel short side and both other factors 1, 106.67 by 266.67 becomes 107 by 267.
        const HRESULT hr = createRenderTexture(m_engine->device(), int(std::ceil(minimumWidth)),
                                               int(std::ceil(minimumHeight)), texture);
        if (FAILED(hr))
            return hr;
        context->setTarget(texture.get());
    }

    bool validPosition = false;
    int position = clip.properties.value(PK::TextPosition).toInt(&validPosition);
    if (!validPosition)
        position = 5;
    effect->setColor(color);
    // Effects get bare text: formatting inside the HTML is lost, and colour, size and position
    // come from the clip's properties.
    effect->setText(titleText(clip.properties.value(PK::Html).toString()));
    effect->setTextAlignment(textdevicecontext::dwriteTextAlignment(position));
    effect->setParagraphAlignment(textdevicecontext::dwriteParagraphAlignment(position));
    // Counted from the same start as progress, but not clamped: it is negative before the start
    // and goes on growing after progress has reached 1.
    effect->setAnimationTime(frameTime - clip.startAfterLeftTransition);

    rendertarget *acquired = nullptr;
    HRESULT hr = m_engine->targetPool()->acquire(&acquired);
    if (FAILED(hr))
        return hr;
    // Wrapped at once, so the early return below needs no release of its own.
    rendertargetptr text(acquired);
    hr = effect->draw(context, text->renderTargetView(), progress, true);
    if (FAILED(hr))
        return hr;

    // The text was drawn into a target of its own; this pass puts it over the caller's frame,
    // whose pointer stays the same.
    render basic;
    basic.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    // The text is drawn top-down; the frame is kept bottom-up.
    basic.setFlip(false, true);
    return basic.draw(m_engine.get(), text->shaderResourceView(), frame->renderTargetView(), false, QRect(), QRectF(),
                      1.0);
}
