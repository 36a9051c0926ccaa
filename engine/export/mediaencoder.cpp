#include "engine/export/mediaencoder.h"

#include "document/docclip.h"
#include "document/document.h"
#include "engine/audio/audiomixer.h"
#include "engine/core.h"
#include "engine/export/exportsource.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

namespace {

// The media file of every clip, read here on the document's thread for the export thread to check.
QVector<ExportMediaFile> clipMediaFiles(Document *document)
{
    QVector<ExportMediaFile> files;
    for (const QString &trackUuid : document->trackUuids()) {
        for (const QString &clipUuid : document->clipsOfTrack(trackUuid)) {
            const DocClipPtr clip = document->clip(clipUuid);
            if (!clip || clip->filePath().isEmpty())
                continue;
            files.append({clip->filePath(), clip->type(), clip->clipPos().ticks(), clip->clipEnd().ticks()});
        }
    }
    return files;
}

QString stillRunningText()
{
    return QStringLiteral("Предыдущий экспорт ещё завершается. Повторите попытку через несколько секунд.");
}

} // namespace

mediaencoder::mediaencoder(QObject *parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_sourceFactory(&exportsource::create)
{
    connect(this, &mediaencoder::completed, this, &mediaencoder::recordExport, Qt::DirectConnection);
}

mediaencoder::~mediaencoder()
{
    if (m_shared) {
        m_shared->cancel = true;
        m_shared->pauseEvent->set();
        m_thread.stop(m_timeouts.cancelWaitMs);
        std::lock_guard<std::mutex> lock(m_shared->encoderLock);
        m_shared->encoder = nullptr;
    }
}

mediaencoder *mediaencoder::instance()
{
    static mediaencoder encoder;
    return &encoder;
}

void mediaencoder::setSourceFactory(ExportSourceFactory factory)
{
    m_sourceFactory = factory ? std::move(factory) : ExportSourceFactory(&exportsource::create);
}

void mediaencoder::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); });
}

bool mediaencoder::isRunning() const
{
    return m_shared && m_shared->running.load();
}

bool mediaencoder::isPaused() const
{
    return m_shared && m_shared->pauseEvent && !m_shared->pauseEvent->isSet();
}

bool mediaencoder::threadLives() const
{
    return m_shared && !m_shared->finished->isSet();
}

ExportTimings mediaencoder::lastTimings() const
{
    // The thread writes the timings before it sets `finished`, and never after.
    return m_shared && m_shared->finished->isSet() ? m_shared->timings : ExportTimings();
}

bool mediaencoder::waitUntilEnded(int timeoutMs)
{
    return !m_shared || m_shared->finished->wait(timeoutMs);
}

ExportSettings mediaencoder::snapshot() const
{
    ExportSettings settings;
    static_cast<ExportOptions &>(settings) = m_options;
    if (settings.frameRate <= 0)
        settings.frameRate = 30.0f;
    // Read on this (GUI) thread, where it is made; the export thread only asks it to stand aside.
    // One that does not exist yet has no jobs to stop, and is not made for the export.
    settings.thumbGenerator = core::instance().existingThumbGenerator();
    if (Document *document = m_options.document) {
        settings.graphicalDurationTicks = document->graphicalDuration().ticks();
        settings.soundEndTicks = audiomixer::soundEnd(document).ticks();
        settings.projectMediaFiles = documentMediaFiles(document, true);
        settings.clipMediaFiles = clipMediaFiles(document);
    }
    return settings;
}

void mediaencoder::start()
{
    if (isPaused()) {
        m_shared->pauseEvent->set();
        return;
    }
    if (isRunning())
        return;
    // A thread that a timed-out cancel let go may still be finishing its file; a second one would
    // write beside it. One that is past its loop ends within the cancel's wait.
    if (threadLives() && !m_shared->finished->wait(m_timeouts.cancelWaitMs)) {
        Q_EMIT error(stillRunningText());
        return;
    }
    m_thread.stop(0);

    auto shared = std::make_shared<exportjob::Shared>();
    shared->encoder = this;
    shared->running = true;
    if (m_shared) {
        std::lock_guard<std::mutex> lock(m_shared->encoderLock);
        m_shared->encoder = nullptr;
    }
    m_shared = shared;
    auto job = std::make_shared<exportjob>(snapshot(), m_timeouts, m_clock, m_sourceFactory, shared);
    m_thread.start([job](const std::shared_ptr<WinEvent> &cancelEvent) { job->run(cancelEvent); });
}

void mediaencoder::pause()
{
    if (!m_shared || !m_shared->pauseEvent->isSet() || !isRunning())
        return;
    m_shared->pauseEvent->reset();
    Q_EMIT paused();
}

void mediaencoder::cancel()
{
    if (!isRunning())
        return;
    m_shared->cancel = true;
    if (!m_thread.stop(m_timeouts.cancelWaitMs))
        m_shared->running = false;
    // Whatever paused the export, the next start begins a new one instead of resuming this one.
    m_shared->pauseEvent->set();
    Q_EMIT canceled();
}

void mediaencoder::recordExport()
{
    Document *document = m_options.document;
    const QString path = m_options.outputPath;
    const QSize size = m_options.outputSize;
    if (!document || !QFileInfo::exists(path))
        return;
    // The document belongs to the GUI thread; its setters run there, before the queued completed.
    auto record = [document, path, size] {
        document->setLastExportedPath(path);
        document->setSize(size);
    };
    if (document->thread() == QThread::currentThread())
        record();
    else
        QMetaObject::invokeMethod(document, record, Qt::QueuedConnection);
}
