#pragma once

#include "engine/audio/audioformat.h"
#include "engine/export/exportmediacheck.h"
#include "engine/export/exportstallwatch.h"
#include "engine/export/iexportsource.h"
#include "engine/winevent.h"

#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Document;
class ThumbGenerator;
class IExportWriter;
class audiosample;
class mediaencoder;
struct ExportFormat;

// What the caller sets for the next export (the export dialog through mediaencoder's setters).
struct ExportOptions
{
    QString watermarkPath;
    int watermarkOpacity = 50;
    int watermarkPosition = 9;
    int renderEngine = 9;
    qint64 durationLimitTicks = 0;
    // Kept for the dialog; composing at the output size needs no scale of its own.
    float scale = 1.0f;
    bool useHardwareEncoder = false;
    float frameRate = 30.0f;
    QSize outputSize{1920, 1080};
    QString outputPath;
    Document *document = nullptr;
    int quality = 0;
};

// What one export runs with: the encoder's options as they were at start, and what the caller's
// thread read of the document for it (the durations and the library belong to the GUI thread).
struct ExportSettings : ExportOptions
{
    qint64 graphicalDurationTicks = 0;
    // Where the sound ends: with the picture, or with the last sound of a project without one.
    qint64 soundEndTicks = 0;
    // Lower-cased canonical paths of the project's media, its library included.
    QSet<QString> projectMediaFiles;
    // The media file of every clip on the timeline, in timeline order.
    QVector<ExportMediaFile> clipMediaFiles;
    // Asked to stand aside while the export runs; may be null.
    ThumbGenerator *thumbGenerator = nullptr;
};

// The bounds the export thread keeps to; tests shorten them.
struct ExportTimeouts
{
    int cancelWaitMs = 2000;
    // How long the thread waits for one composed frame or one buffer of sound before it gives up,
    // counting only time in which the engine did no work (exportstallwatch): a slow machine is
    // waited for, a source that cannot deliver is not.
    int mediaWaitLimitMs = 60000;
    // How long the thread waits for a running import and for the running thumbnail jobs to stop
    // before it starts (each); one that outlasts it fails the export.
    int standAsideLimitMs = 2000;
};

// Where the export thread's time went, in nanoseconds of the steady clock: waiting for composed
// frames, converting them to the encoder's colours, encoding them (x264 and muxing), and waiting
// for and writing the sound. Kept for benchmarks; read once the thread has ended.
struct ExportTimings
{
    qint64 frames = 0;
    qint64 frameWaitNs = 0;
    qint64 conversionNs = 0;
    qint64 encodeNs = 0;
    qint64 audioNs = 0;
    qint64 totalNs = 0;
};

// One export, run on the export thread from its first breadcrumb to its last: the set-up checks,
// one loop that feeds the format's writer (ExportFormat: "mp4" through mfencoder, "webm" and "mp3"
// through ffmpegencoder) pictures and sound in step, progress and estimate, and the end.
//
// One failure policy for every format: a write, a start or a finish that fails ends the export at
// once with the step's text and, when the file system gave one, its reason (a full disk, a file
// too large, a folder gone). Nothing is retried: an encoder that refused a frame is not whole any
// more, and a file with a hole would be a broken export reported as finished. The temporary goes
// with its writer, so the chosen name keeps what it held before.
//
// Threads. The encoder (GUI thread) and the export thread share `Shared`: the running and cancel
// flags are atomics, the pause event (manual reset, set = running) is the one blocking hand-shake,
// and `finished` is set when the thread has let go of everything. Signals go out through the
// encoder pointer under `encoderLock`, which the encoder clears before it goes away, so a thread
// let go by a timed-out cancel never reaches a dead encoder. The rest belongs to the export thread.
class exportjob
{
public:
    struct Shared
    {
        std::atomic<bool> running{false};
        std::atomic<bool> cancel{false};
        std::shared_ptr<WinEvent> pauseEvent = WinEvent::create(WinEvent::Reset::Manual, true);
        std::shared_ptr<WinEvent> finished = WinEvent::create(WinEvent::Reset::Manual);
        std::mutex encoderLock; // the standard library's: ThreadSanitizer sees its ordering
        mediaencoder *encoder = nullptr;
        // Written by the export thread before it sets `finished`.
        ExportTimings timings;
    };

    using Clock = std::function<qint64()>;

    exportjob(const ExportSettings &settings, const ExportTimeouts &timeouts, Clock clock, ExportSourceFactory factory,
              std::shared_ptr<Shared> shared);
    ~exportjob();

    // The thread's body; cancelEvent is set by a cancel.
    void run(const std::shared_ptr<WinEvent> &cancelEvent);

    // The export's audio format: 16-bit stereo at 48 kHz.
    static audioformat exportAudioFormat();
    // The H.264 bit-rate factor of a quality index.
    static int bitRateFactor(int quality);

    // The user-visible texts.
    static QString contextErrorText();
    static QString sameFileErrorText();
    static QString encoderErrorText();
    static QString videoWriteErrorText();
    static QString audioWriteErrorText();
    static QString unsupportedTypeErrorText();
    static QString watermarkErrorText();
    static QString mediaWaitErrorText();
    static QString finishErrorText();
    static QString noPictureErrorText();
    static QString emptyProjectErrorText();
    static QString standAsideErrorText();
    // A clip's media file that cannot be read, and why (a phrase of MediaFileCheck's kind).
    static QString mediaFileErrorText(const QString &path, const QString &reason);
    // One of the texts above followed by what the file system said: the temporary could not be
    // made in the output folder, or the output file could not be written.
    static QString createFailureText(const QString &text, const QString &outputPath, int error);
    static QString writeFailureText(const QString &text, const QString &outputPath, int error);

private:
    bool prepare();
    bool standAsideOthers();
    // Feeds the writer until the picture and the sound are whole, the export fails or is cancelled.
    void runWriter();
    // One picture at the frame index's position; false when the export ends there (reported).
    bool writeNextFrame(IExportWriter &writer, qint64 frameIndex);
    // One buffer of sound cut at the target; false when the export ends there (reported), with
    // *mixerDone set when the mixer has nothing more.
    bool writeNextSound(IExportWriter &writer, qint64 target, qint64 *written, bool *mixerDone);
    void finish();

    bool waitWhilePaused();
    bool cancelled() const { return m_shared->cancel.load(); }
    bool running() const { return m_shared->running.load(); }
    std::shared_ptr<QImage> waitForFrame(qint64 positionTicks);
    std::shared_ptr<audiosample> waitForAudio(int pollMs);
    // The writer could not start: the encoder's text, with what the file system said of the file.
    QString startFailureText(int error, const QString &encoderText) const;
    // The text followed by the file system's reason, when there is one.
    QString fileFailureText(const QString &text, int error) const;
    // The frame or sound at a position did not come: the text names the files of the clips there.
    QString mediaWaitFailureText(qint64 positionTicks) const;
    void fail(const QString &text);
    // The writer's file took the output name, or failed to (with the file system's reason).
    void commit(bool committed, int error);
    void progress(qint64 positionTicks);
    double exactFramePeriodTicks() const;
    qint64 frameTime(qint64 index) const;
    // Bytes of one sample frame of the mixed sound the export writes.
    static int audioFrameBytes();
    // Sample frames of the export's sound that last as long as this many frames of the picture.
    qint64 audioFramesFor(qint64 videoFrames) const;
    // The sound track's length in sample frames: the picture's, or the project's sound cut at the
    // limit for a file of sound alone.
    qint64 soundTarget() const;
    static qint64 samplesToTicks(qint64 sampleFrames);

    void crumb(const QString &stage) const;
    template<typename Emit> void notify(Emit emitSignal) const;

    const ExportSettings m_settings;
    const ExportTimeouts m_timeouts;
    const Clock m_clock;
    const ExportSourceFactory m_factory;
    const std::shared_ptr<Shared> m_shared;
    std::shared_ptr<WinEvent> m_cancelEvent;

    std::unique_ptr<IExportSource> m_source;
    // One watch for every wait for a frame or sound, made on the export thread (its CPU time is
    // the one left out), so that the process's CPU clock is read at most once a slice.
    std::optional<exportstallwatch> m_mediaWatch;
    const ExportFormat *m_format = nullptr;
    bool m_audioOnly = false;
    bool m_failed = false;
    bool m_committed = false;
    qint64 m_totalTicks = 0;
    qint64 m_frameCount = 0;
    qint64 m_startMs = 0;
    qint64 m_lastEstimateSecond = 0;
    ExportTimings m_timings;
};
