/*
 * Runs the composing steps on one render context and answers questions about its settings without
 * going back to it. setDocument, resize and setFocus change the context first and then, under
 * m_lock, the copies that the getters return. compose hands a frame to the direct-frame store when
 * it can; otherwise videoprocessor renders a target, which readBack turns into an image before it
 * is released. Reversed clips take a separate path: prepareReverse starts a store and lists it,
 * busyReverseProgress polls the list and thins it out, and cancelReverse asks the listed stores to
 * stop.
 */
#include "engine/contextcomposer.h"

#include "document/document.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/directframe.h"
#include "engine/compose/photocache.h"
#include "engine/compose/picturetime.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "engine/compose/videoprocessor.h"
#include "engine/export/directframestore.h"
#include "engine/playbackscene.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/dximagerender.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"

contextcomposer::contextcomposer(std::shared_ptr<rendercontext> context)
    : m_context(std::move(context))
{
    // The getters have valid answers from the start. Everything is read through m_context because
    // the parameter has been moved from; the context must not be null.
    m_document = m_context->document();
    m_frameSize = m_context->frameSize();
    m_focus = m_context->focusClipUuid();
    m_previewMode = m_context->previewMode();
    m_modeFlags = int(m_context->modeFlags());
}

// Defined here, where dximagerender is a complete type, as the unique_ptr to it requires.
contextcomposer::~contextcomposer() = default;

void contextcomposer::setReverseReaders(revvideosource::ReaderFactory readers)
{
    m_reverseReaders = std::move(readers);
}

void contextcomposer::setDirectFrames(std::shared_ptr<DirectFrameStore> store)
{
    m_directFrames = std::move(store);
}

void contextcomposer::setExporting(bool exporting)
{
    m_context->setMode(exporting ? rendercontext::Encoding : rendercontext::Play);
}

void contextcomposer::setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent)
{
    m_context->setWakeEvent(wakeEvent);
}

Document *contextcomposer::document() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_document;
}

// The decoders are cleared of the former document's clips before document() reports the new one.
// The lock covers the pointer alone, so readers do not wait for the decoders.
void contextcomposer::setDocument(Document *document)
{
    m_context->setDocument(document);
    if (decoderpool *decoders = m_context->decoders()) {
        decoders->releaseInactive({});
        decoders->clearSpare();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_document = document;
}

QSize contextcomposer::frameSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frameSize;
}

QSize contextcomposer::targetSize() const
{
    // Asked of the pool directly, not of a copy under m_lock. Without an engine the result is an
    // invalid size.
    const rendertargetpool *pool = m_context->engine() ? m_context->engine()->targetPool() : nullptr;
    return pool ? QSize(pool->width(), pool->height()) : QSize();
}

void contextcomposer::resize(const QSize &frameSize)
{
    m_context->setFrameSize(frameSize);
    std::lock_guard<std::mutex> lock(m_lock);
    m_frameSize = frameSize;
}

QString contextcomposer::focusClipUuid() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_focus;
}

int contextcomposer::previewMode() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_previewMode;
}

int contextcomposer::modeFlags() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_modeFlags;
}

void contextcomposer::setFocus(const QString &clipUuid, int previewMode, int modeFlags)
{
    m_context->setFocusClipUuid(clipUuid);
    m_context->setPreviewMode(previewMode);
    std::lock_guard<std::mutex> lock(m_lock);
    m_focus = clipUuid;
    m_previewMode = previewMode;
    // The flags are read again from the context after the focus and preview mode have changed; the
    // argument plays no part.
    m_modeFlags = int(m_context->modeFlags());
    (void)modeFlags;
}

void contextcomposer::syncScrubbing()
{
    m_context->setScrubbing(m_scrubbing.load());
}

void contextcomposer::setRenderNow(bool renderNow)
{
    syncScrubbing();
    m_context->setRenderNow(renderNow);
}

// Drops what is remembered per clip in three places: the context's states, the frames the decoders
// hold and the crop editor's pixmaps. Only the pixmaps need m_lock.
void contextcomposer::dropClipStates()
{
    m_context->dropClipStates({});
    if (decoderpool *decoders = m_context->decoders())
        decoders->releaseHeldFrames();
    std::lock_guard<std::mutex> lock(m_lock);
    m_photoPixmaps.clear();
}

void contextcomposer::prepare(playbackscene &scene)
{
    syncScrubbing();
    videoprocessor::prepare(scene, *m_context);
}

// Turns each entry time into the clip's media time and passes the decoders one table. The clips
// must not be null. If a clip is listed twice, the later entry replaces the earlier.
void contextcomposer::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    decoderpool *pool = m_context->decoders();
    if (!pool)
        return;
    QHash<QString, QPair<DocClipPtr, Time>> upcoming;
    for (const QPair<DocClipPtr, Time> &entry : entries)
        upcoming.insert(entry.first->uuid(), qMakePair(entry.first, pictureMediaTime(*entry.first, entry.second)));
    pool->preroll(upcoming);
}

bool contextcomposer::framesReady(playbackscene &scene, bool exact)
{
    syncScrubbing();
    // The sense is reversed here: exact frames are asked for by passing false.
    return videoprocessor::framesReady(scene, *m_context, !exact);
}

void contextcomposer::prepareAhead(playbackscene &scene, Time next)
{
    syncScrubbing();
    videoprocessor::prepareAhead(scene, *m_context, next);
}

bool contextcomposer::isValid() const
{
    return m_context->isValid();
}

bool contextcomposer::readBack(rendertarget *composed, QImage &target)
{
    // A picture of the frame's size is read straight from its texture, rows turned over on the
    // way: no copy draw, no staging copy.
    gpu::Texture *texture = composed->texture();
    // Both size and pixel depth must match, since the bytes go straight into the image's memory. A
    // failure here is reported and not retried through the renderer below.
    if (texture && texture->size() == target.size() && target.depth() == 32)
        return SUCCEEDED(texture->readPixelsFlipped(target.rect(), target.bits(), int(target.bytesPerLine())));
    // Created at the first picture that needs it and kept until releaseGpuResources.
    if (!m_readBack)
        m_readBack = std::make_unique<dximagerender>(m_context->device());
    // The composed texture holds the picture bottom-up; the frame queue's rows run top to bottom, so
    // the rows are copied in reverse.
    return SUCCEEDED(m_readBack->renderToImage(m_context->engine()->targetPool(), composed->texture(), target, false));
}

bool contextcomposer::compose(playbackscene &scene, QImage &target)
{
    syncScrubbing();
    if (m_directFrames) {
        const qint64 position = scene.position().ticks();
        DirectFrame::Pictures pictures = DirectFrame::find(scene, *m_context);
        if (pictures.picture) {
            m_directFrames->put(position, {std::move(pictures.picture), pictures.shown, std::move(pictures.incoming),
                                           pictures.progress});
            return true;
        }
        // This frame is about to be composed, so a picture stored earlier for the same position
        // must not stand in for it.
        m_directFrames->forget(position);
    }
    rendertarget *composed = nullptr;
    const HRESULT hr = videoprocessor::render(scene, *m_context, &composed);
    const bool good = SUCCEEDED(hr) && composed && readBack(composed, target);
    // Released independently of the outcome, because a target may have been handed over even when
    // rendering or reading back failed.
    if (composed)
        composed->release();
    return good;
}

// Takes the same road as compose but without the direct-frame store, so success here means that
// target has been filled.
bool contextcomposer::composeCropSource(playbackscene &scene, QImage &target)
{
    syncScrubbing();
    rendertarget *composed = nullptr;
    const HRESULT hr = videoprocessor::renderCrop(scene, *m_context, &composed);
    const bool good = SUCCEEDED(hr) && composed && readBack(composed, target);
    if (composed)
        composed->release();
    return good;
}

bool contextcomposer::isFocusedVideoClip() const
{
    return m_context->isFocusedVideoClip();
}

// The order matters: clip states and held frames go first, then the pool's targets, then the
// read-back renderer, which readBack creates anew when needed. The context is flushed before and
// after.
void contextcomposer::releaseGpuResources()
{
    m_context->flush();
    dropClipStates();
    if (m_context->engine())
        m_context->engine()->targetPool()->clear();
    m_readBack.reset();
    m_context->flush();
}

// Polling also tidies the list: an idle store is dropped and no longer reported. Stores at 40
// (busy), idle and 75 (busy) give 40 and 75, and an empty result means that none is running.
QVector<int> contextcomposer::busyReverseProgress()
{
    std::lock_guard<std::mutex> lock(m_lock);
    QVector<int> busy;
    QVector<std::shared_ptr<revvideosource>> stillBusy;
    for (const std::shared_ptr<revvideosource> &store : qAsConst(m_reverseStores)) {
        if (store->isBusy()) {
            busy.append(store->progress());
            stillBusy.append(store);
        }
    }
    m_reverseStores = stillBusy;
    return busy;
}

// Returns -1 when there is nothing to wait for or nothing could be started, 0 when a store has
// just been started, and otherwise the progress of one already at work.
int contextcomposer::prepareReverse(const DocClipPtr &clip, Time from, Time to)
{
    const std::shared_ptr<revvideosource> store = m_context->reverseSource(clip);
    if (!store)
        return -1;
    // Checked before the range, so a running store is not started a second time.
    if (store->isBusy())
        return store->progress();
    if (store->covers(from.ticks(), to.ticks()) || !m_reverseReaders)
        return -1;
    if (store->start(clip->filePath(), m_reverseReaders, from.ticks(), to.ticks()) != 0)
        return -1;
    // Locked only for the append, so the GUI thread is not held up while the store starts. A store
    // that failed to start never joins the list.
    std::lock_guard<std::mutex> lock(m_lock);
    m_reverseStores.append(store);
    return 0;
}

void contextcomposer::cancelReverse()
{
    // Called on the GUI thread: the stores' cancel request is an atomic flag.
    std::lock_guard<std::mutex> lock(m_lock);
    // Cancelled stores stay listed until busyReverseProgress finds them idle.
    for (const std::shared_ptr<revvideosource> &store : qAsConst(m_reverseStores))
        store->cancel();
}

QPixmap contextcomposer::clipPixmap(const QString &clipUuid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An unknown clip gives a null pixmap.
    return m_photoPixmaps.value(clipUuid);
}

void contextcomposer::setClipPixmap(const QString &clipUuid, const QPixmap &pixmap)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_photoPixmaps.insert(clipUuid, pixmap);
}

QImage contextcomposer::photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees)
{
    const std::shared_ptr<photocache> cache = m_context->photoCache();
    if (!cache)
        return QImage();
    // Rows are turned over on the way out; a null picture stays null. Without a cache the function
    // has already returned and rotationDegrees is left unwritten.
    return cache->sourceImage(clip->uuid(), rotationDegrees).mirrored(false, true);
}
