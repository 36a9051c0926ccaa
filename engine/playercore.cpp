#include "engine/playercore.h"

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/audio/audiomanager.h"
#include "engine/audio/audioprocessor.h"
#include "engine/audio/audiorender.h"
#include "engine/audio/volumemanager.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/videoprocessor.h"
#include "engine/core.h"
#include "engine/framecache.h"
#include "engine/import/mediaimporter.h"
#include "engine/mediaprocessor.h"
#include "engine/playercorenotices.h"
#include "engine/playstartlog.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/time.h"
#include "platform/audio/audioendpoints.h"
#include "render/graphicsdevices.h"

#include <QMetaType>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/buffer.h>
}

const QSize playercore::ContextSize(960, 540);

namespace {

const QString DefaultDevice = QStringLiteral("default");
// Disconnection reasons of the renderer's session.
constexpr int FormatChangedReason = 2;

} // namespace

playercore::playercore(QObject *parent)
    : QObject(parent)
    , m_notices(new playercorenotices(this))
{
    qRegisterMetaType<ZEPCore::LongtermOperationType>("LongtermOperationType");
}

playercore::~playercore()
{
    // The renderer's thread reads the mixer's buffers: it stops before the media processor (and its
    // audio processor) goes.
    if (m_audioRender)
        m_audioRender->stopThread();
    if (m_mediaProcessor) {
        m_mediaProcessor->shutdown();
        m_mediaProcessor.reset();
    }
    m_audioManager.reset();
    if (m_audioRender) {
        disconnect(m_audioRender.get(), nullptr, this, nullptr);
        m_audioRender->shutdown();
        m_audioRender.reset();
    }
    m_renderContext.reset();
    m_volumeManager.reset();
}

void playercore::setMillisecondSource(MillisecondSource now)
{
    m_now = std::move(now);
}

void playercore::setPassObserver(std::function<void()> observer)
{
    m_passObserver = std::move(observer);
}

// The preview's rates are whole frames per second; its periods (333333, 666666) are theirs cut to whole
// ticks. The frame thread is given the period with its fraction, so that it computes the positions of
// its frames rather than summing a period that falls a tick short every few frames.
double playercore::exactFramePeriod(int framePeriod)
{
    if (framePeriod <= 0)
        return mediaprocessor::DefaultFramePeriod;
    return double(Time::TicksPerSecond) / double(std::llround(double(Time::TicksPerSecond) / framePeriod));
}

int playercore::framePeriodFor(UiEnums::PreviewQuality quality)
{
    return quality == UiEnums::Normal ? NormalFramePeriod : ReducedFramePeriod;
}

QSize playercore::previewFrameSize(UiEnums::PreviewQuality quality, double aspect)
{
    return previewSizeForArea(quality == UiEnums::Lowest ? LowestPreviewArea : PreviewArea, aspect);
}

UiEnums::PreviewQuality playercore::previewQuality() const
{
    const SettingsProvider *settings = settingsProvider();
    return settings ? settings->previewQuality() : UiEnums::Normal;
}

QString playercore::chosenDevice() const
{
    const SettingsProvider *settings = settingsProvider();
    return settings ? settings->audioRenderDevice() : DefaultDevice;
}

void playercore::init()
{
    SettingsProvider *settings = settingsProvider();
    if (settings)
        connect(settings, &SettingsProvider::previewQualityChanged, this, &playercore::onPreviewQualityChanged);
    m_framePeriod = framePeriodFor(previewQuality());

    const UiEnums::DecoderEngine requestedEngine = settings ? settings->decoderEngine() : UiEnums::Dx9;
    const bool softDecoder = settings && settings->useSoftDecoder();
    m_renderContext = std::make_shared<rendercontext>();
    m_renderContext->init(ContextSize, rendercontext::Play);
    m_renderContext->setDecoderEngine(requestedEngine == UiEnums::Dx11 ? rendercontext::HardwareDecoderEngine
                                                                       : rendercontext::SoftwareDecoderEngine);
    m_renderContext->setSoftwareDecoding(softDecoder);
    m_renderContext->setReadBackFlag(false);

    m_mediaProcessor = std::make_shared<mediaprocessor>(nullptr, mediaprocessor::PreviewAudio);
    if (m_passObserver)
        m_mediaProcessor->setPassObserver(m_passObserver);
    m_mediaProcessor->initialize(m_renderContext, ContextSize, QueueLimit, false);
    m_mediaProcessor->setFramePeriod(exactFramePeriod(m_framePeriod));
    // Still invalid: the thread idles until the document's aspect is known.
    m_mediaProcessor->setFrameSize(m_frameSize);

    m_audioManager = std::make_unique<audiomanager>();
    if (FAILED(m_audioManager->init()))
        m_notices->raiseManagerNotice();

    m_volumeManager = std::make_shared<volumemanager>();

    m_audioRender = std::make_shared<audiorender>(m_mediaProcessor->audioProcessor(), nullptr, m_now);
    m_audioRender->startThread();
    m_mediaProcessor->setClock(m_audioRender);

    connect(m_audioManager.get(), &audiomanager::defaultDeviceChanged, this, &playercore::onDefaultDeviceChanged,
            Qt::QueuedConnection);
    connect(m_audioManager.get(), &audiomanager::deviceAvailable, this, &playercore::onDeviceAvailable,
            Qt::QueuedConnection);
    if (settings)
        connect(settings, &SettingsProvider::audioRenderDeviceChanged, this, &playercore::onDeviceSettingChanged);
    connect(m_audioRender.get(), &audiorender::sessionDisconnected, this, &playercore::onSessionDisconnected,
            Qt::QueuedConnection);

    applyDecoderEngine(requestedEngine);
    if (settings)
        connect(settings, &SettingsProvider::decoderEngineChanged, this, &playercore::applyDecoderEngine);

    applySoftDecoder(softDecoder);
    if (settings)
        connect(settings, &SettingsProvider::useSoftDecoderChanged, this, &playercore::applySoftDecoder);

    openChosenDevice();

    connect(m_mediaProcessor.get(), &mediaprocessor::hasNewFrame, this, &playercore::hasNewFrame, Qt::QueuedConnection);
    m_frameDue.setSingleShot(true);
    m_frameDue.setTimerType(Qt::PreciseTimer);
    connect(&m_frameDue, &QTimer::timeout, this, &playercore::hasNewFrame);
    connect(m_mediaProcessor.get(), &mediaprocessor::longtermOperationEvent, this, &playercore::longtermOperationEvent,
            Qt::QueuedConnection);
    connect(m_mediaProcessor.get(), &mediaprocessor::frozen, this, &playercore::frozen, Qt::QueuedConnection);
}

void playercore::openChosenDevice()
{
    QHash<QString, QString> endpoints;
    enumerateAudioRenderEndpoints(endpoints);
    const QString chosen = chosenDevice();
    const bool missing = chosen == DefaultDevice ? endpoints.isEmpty() : !endpoints.contains(chosen);
    if (missing) {
        m_notices->raiseMissingDeviceNotice();
        return;
    }
    onRestartAudioDeviceSession(chosen);
}

void playercore::applySoftDecoder(bool soft)
{
    core::instance().thumbGenerator()->setSoftDecoding(soft);
    core::instance().mediaImporter()->setSoftwareDecoding(soft);
}

void playercore::applyDecoderEngine(UiEnums::DecoderEngine engine)
{
    core &root = core::instance();
    if (!(root.capabilities() & core::Probed))
        root.detectCapabilities();
    const std::uint32_t word = root.capabilities();
    SettingsProvider *settings = settingsProvider();

    // Writing the setting back re-enters here through its change signal with the new value, which
    // the machine supports (or, on a machine that supports neither, keeps): that inner call finishes
    // the work and this one repeats it with the same engine.
    if (engine == UiEnums::Dx11 && !(word & core::HardwareDecoding)) {
        engine = UiEnums::Dx9;
        if (settings)
            settings->setDecoderEngine(engine);
    } else if (engine == UiEnums::Dx9 && !(word & core::SoftwareDecoding)) {
        // Every system this runs on is new enough for the hardware engine; a machine without it
        // either keeps the CPU engine, so that the two fallbacks never hand the setting back and forth.
        if (word & core::HardwareDecoding)
            engine = UiEnums::Dx11;
        if (settings)
            settings->setDecoderEngine(engine);
    }

    const int number =
        engine == UiEnums::Dx11 ? rendercontext::HardwareDecoderEngine : rendercontext::SoftwareDecoderEngine;
    ThumbGenerator *thumbs = root.thumbGenerator();
    thumbs->setRenderEngine(number);

    // The importer probes with the hardware device of the engine: VA-API for "11"; the CPU engine
    // has none, which the importer takes as decoding on the CPU. Whether the GL side can take its
    // frames is asked of the preview's own device, which exists already.
    AVBufferRef *manager = nullptr;
    const std::shared_ptr<gpu::Device> device = m_renderContext ? m_renderContext->device() : nullptr;
    if (engine == UiEnums::Dx11 && FAILED(createDxgiDeviceManager(device, &manager)))
        manager = nullptr;
    root.mediaImporter()->setDeviceManager(manager);
    av_buffer_unref(&manager);

    if (m_renderContext)
        m_renderContext->setDecoderEngine(number);
}

void playercore::onPreviewQualityChanged(UiEnums::PreviewQuality quality)
{
    m_framePeriod = framePeriodFor(quality);
    if (!m_mediaProcessor)
        return;
    m_mediaProcessor->setFramePeriod(exactFramePeriod(m_framePeriod));
    m_frameSize = previewFrameSize(quality, m_aspect);
    m_mediaProcessor->setFrameSize(m_frameSize);
    // The current position again, at the new size.
    m_mediaProcessor->setCurrentPosition(position());
}

void playercore::onAspectChanged(double aspect)
{
    if (m_aspectSet && m_aspect == aspect)
        return;
    m_aspectSet = true;
    m_aspect = aspect;
    m_frameSize = previewFrameSize(previewQuality(), aspect);
    if (m_mediaProcessor)
        m_mediaProcessor->setFrameSize(m_frameSize);
}

QSize playercore::frameSize()
{
    if (m_frameSize.isNull())
        m_frameSize = previewFrameSize(previewQuality(), m_aspect);
    return m_frameSize;
}

void playercore::onDocumentChanged(Document *doc)
{
    if (m_mediaProcessor && m_mediaProcessor->document() != doc)
        m_mediaProcessor->setDocument(doc);
}

qint64 playercore::position() const
{
    tavmedia::Clock *clock = m_mediaProcessor ? m_mediaProcessor->clock() : nullptr;
    return clock ? clock->time() : 0;
}

void playercore::armFrameDue()
{
    tavmedia::Clock *clock = m_mediaProcessor->clock();
    const qint64 next = m_mediaProcessor->firstQueuedPosition();
    const qint64 now = clock && clock->isRunning() ? clock->time() : 0;
    // A frame already due that the paint did not take (the cache is scrubbing or holds the clock) is
    // not waited for here: the frame-cache thread's own news comes instead.
    if (!clock || !clock->isRunning() || next == framecache::NoPosition || next <= now) {
        m_frameDue.stop();
        return;
    }
    // Whole milliseconds, rounded up: the paint must find the clock at the frame, not just before it.
    const qint64 waitMs = (next - now + tavmedia::Clock::TicksPerMs - 1) / tavmedia::Clock::TicksPerMs;
    m_frameDue.start(int(std::min<qint64>(waitMs, std::numeric_limits<int>::max())));
}

void playercore::setGridVisible(bool visible)
{
    m_gridVisible = visible;
}

void playercore::setMode(ZEPCore::Mode mode, const QString &clipUuid)
{
    if (m_mediaProcessor)
        m_mediaProcessor->setMode(mode, clipUuid);
}

QPixmap playercore::focusedClipFrame(const QSize &size)
{
    return m_mediaProcessor ? m_mediaProcessor->focusedClipFrame(size) : QPixmap();
}

bool playercore::isFrozen() const
{
    return m_mediaProcessor && m_mediaProcessor->isFrozen();
}

void playercore::paint(QPainter *painter, const QRect &rect)
{
    painter->fillRect(rect, Qt::black);
    if (!m_mediaProcessor)
        return;
    const Document *document = m_mediaProcessor->document();
    if (!document || !document->graphicalDuration().isValid() || document->graphicalDuration().ticks() <= 0)
        return;
    m_mediaProcessor->presentByClock();
    armFrameDue();

    painter->save();
    // The frame replaces the black below instead of blending over it.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const std::shared_ptr<QImage> frame = m_mediaProcessor->frontFrame();
    if (frame && !frame->isNull()) {
        painter->drawImage(QRectF(rect), *frame);
    }
    m_mediaProcessor->releaseFrontFrame();
    painter->restore();

    if (!m_gridVisible)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::white, 0.5));
    const qreal width = rect.width();
    const qreal height = rect.height();
    for (int i = 1; i <= 9; ++i) {
        const qreal x = rect.x() + width / 10.0 * i;
        const qreal y = rect.y() + height / 10.0 * i;
        painter->drawLine(QPointF(x, rect.y()), QPointF(x, rect.y() + height));
        painter->drawLine(QPointF(rect.x(), y), QPointF(rect.x() + width, y));
    }
    painter->restore();
}

void playercore::onStartAudioDeviceSession(QString deviceId)
{
    AudioDevice endpoint;
    const HRESULT found = deviceId == DefaultDevice ? m_audioManager->defaultDevice(endpoint)
                                                    : m_audioManager->deviceById(deviceId, endpoint);
    if (SUCCEEDED(found) && endpoint.isValid()) {
        audiorender::DeviceInitState state = audiorender::Init;
        if (FAILED(m_audioRender->openSession(endpoint, state)))
            m_notices->raiseDeviceErrorNotice();
        else
            m_volumeManager->attachDevice(endpoint);
    }
    m_mediaProcessor->pause();
    if (audioprocessor *audio = m_mediaProcessor->audioProcessor())
        audio->setFormat(m_audioRender->format());
}

void playercore::onRestartAudioDeviceSession(QString deviceId)
{
    const qint64 time = m_audioRender->time();
    const bool playing = m_audioRender->isPlaying();
    m_audioRender->pause();
    onStartAudioDeviceSession(deviceId);
    m_mediaProcessor->setCurrentPosition(time);
    if (playing)
        m_mediaProcessor->play();
}

void playercore::onDefaultDeviceChanged()
{
    if (chosenDevice() == DefaultDevice)
        onRestartAudioDeviceSession(DefaultDevice);
}

void playercore::onDeviceAvailable(const QString &deviceId)
{
    if (chosenDevice() == deviceId)
        onRestartAudioDeviceSession(deviceId);
}

void playercore::onDeviceSettingChanged(const QString &deviceId)
{
    if (!deviceId.isEmpty())
        onRestartAudioDeviceSession(deviceId);
}

void playercore::onSessionDisconnected(qlonglong position, bool wasPlaying, int reason)
{
    if (reason == FormatChangedReason) {
        onStartAudioDeviceSession(chosenDevice());
        m_mediaProcessor->setCurrentPosition(position);
        if (wasPlaying)
            m_mediaProcessor->play();
        return;
    }
    // The default device's handler opens the new default; any other device is gone for good, and
    // the picture goes on silently from where the sound stopped.
    if (chosenDevice() == DefaultDevice)
        return;
    m_audioRender->releaseSession();
    m_audioRender->setTime(position);
    if (wasPlaying)
        m_audioRender->start();
}

void playercore::beginScrubbing()
{
    if (m_mediaProcessor)
        m_mediaProcessor->beginScrubbing();
}

void playercore::endScrubbing(qlonglong position)
{
    if (m_mediaProcessor)
        m_mediaProcessor->endScrubbing(position);
}

void playercore::onPlay()
{
    PlayStartLog::begin("play asked");
    if (m_mediaProcessor)
        m_mediaProcessor->play();
}

void playercore::onPause()
{
    if (m_mediaProcessor)
        m_mediaProcessor->pause();
}

void playercore::setCurrentPosition(qlonglong position)
{
    if (m_mediaProcessor)
        m_mediaProcessor->setCurrentPosition(position);
}

void playercore::cancelLongtermOperation()
{
    if (m_mediaProcessor)
        m_mediaProcessor->cancelLongtermOperation();
}

void playercore::freeze()
{
    if (m_mediaProcessor)
        m_mediaProcessor->freeze();
    else // Nothing composes: frozen as asked, answered as the thread answers, from the event loop.
        QMetaObject::invokeMethod(this, &playercore::frozen, Qt::QueuedConnection);
}

void playercore::unfreeze()
{
    if (m_mediaProcessor)
        m_mediaProcessor->unfreeze();
}

void playercore::invalidate()
{
    if (m_mediaProcessor)
        m_mediaProcessor->invalidate();
}
