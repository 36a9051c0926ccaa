#pragma once

#include "engine/enginethread.h"
#include "engine/export/exportjob.h"
#include "engine/export/iexportsource.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class Document;

// The export job: turns the current project into one "mp4", "webm" or "mp3" file on a thread of
// its own, which the export dialog configures through the setters and drives through start, pause
// and cancel. Progress comes back as signals: currentTime after every step, estimate (remaining
// milliseconds) at most once a second from the fourth second on, completed only for an export that
// neither failed nor was cancelled, canceled from cancel itself, error with a text for the user.
//
// Threads. The caller's (GUI) thread runs the setters, getters and slots; the settings are copied
// when an export starts, so the export thread never reads a field the caller may write. The export
// thread (exportjob) shares the running and cancel flags, the pause event and the encoder pointer
// through exportjob::Shared. Signals other than canceled (and paused from pause()) are emitted on
// the export thread; receivers on the GUI thread get them queued.
class mediaencoder : public QObject
{
    Q_OBJECT

public:
    // The clock of the estimate: milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    explicit mediaencoder(QObject *parent = nullptr);
    // Cancels a running export (waiting as cancel does) so that its thread never reaches a dead
    // encoder or a deleted document.
    ~mediaencoder() override;

    // The process-wide encoder, made on the first call.
    static mediaencoder *instance();

    // Called while no export runs; each stores its value for the next start.
    void setWatermarkPath(const QString &path) { m_options.watermarkPath = path; }
    void setWatermarkOpacity(int percent) { m_options.watermarkOpacity = percent; }
    void setWatermarkAlign(int position) { m_options.watermarkPosition = position; }
    void setRenderEngine(int engine) { m_options.renderEngine = engine; }
    void setDurationLimit(qint64 ticks) { m_options.durationLimitTicks = ticks; }
    void setScale(float scale) { m_options.scale = scale; }
    void setUseHardwareEncoder(bool use) { m_options.useHardwareEncoder = use; }
    void setFrameRate(float framesPerSecond) { m_options.frameRate = framesPerSecond; }
    void setOutputSize(const QSize &size) { m_options.outputSize = size; }
    void setOutputPath(const QString &path) { m_options.outputPath = path; }
    void setDocument(Document *document) { m_options.document = document; }
    void setQuality(int quality) { m_options.quality = quality; }

    bool isRunning() const;
    bool isPaused() const;
    QString outputPath() const { return m_options.outputPath; }
    QSize outputSize() const { return m_options.outputSize; }
    qint64 durationLimit() const { return m_options.durationLimitTicks; }
    float scale() const { return m_options.scale; }

    // Where frames and sound come from (the engine's own by default); benchmarks and tests feed
    // pictures they know.
    void setSourceFactory(ExportSourceFactory factory);
    // The estimate's clock (the system clock by default).
    void setClock(Clock clock);
    void setTimeouts(const ExportTimeouts &timeouts) { m_timeouts = timeouts; }

    // Waits up to timeoutMs (negative: for ever) until no export thread lives; true when none does.
    bool waitUntilEnded(int timeoutMs);
    // Where the last export's thread spent its time; zeros while one runs or before the first.
    ExportTimings lastTimings() const;

public Q_SLOTS:
    // Resumes a paused export, or starts a new one.
    void start();
    // Blocks a running export before its next step and emits paused.
    void pause();
    // Ends a running export (a paused one too), waiting up to 2000 ms for its thread, then emits
    // canceled. A cancelled export never emits completed and leaves no file.
    void cancel();

Q_SIGNALS:
    void started();
    void paused();
    void canceled();
    void completed();
    void currentTime(qlonglong time);
    void estimate(qlonglong time);
    void error(QString msg);

private:
    // Runs on the export thread, just before completed reaches anyone else.
    void recordExport();
    bool threadLives() const;
    ExportSettings snapshot() const;

    ExportOptions m_options;

    ExportTimeouts m_timeouts;
    Clock m_clock;
    ExportSourceFactory m_sourceFactory;
    std::shared_ptr<exportjob::Shared> m_shared;
    EngineThread m_thread{"export"};
};
