#include "engine/export/exportjob.h"

#include "engine/audio/audioprocessor.h"
#include "engine/audio/audiosample.h"
#include "engine/core.h"
#include "engine/export/exportformat.h"
#include "engine/export/exportstallwatch.h"
#include "engine/export/iexportwriter.h"
#include "engine/export/mediaencoder.h"
#include "engine/icomponentstates.h"
#include "engine/import/mediaimporter.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/mediafilecheck.h"
#include "foundation/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cmath>

#include <malloc.h>

namespace {

const QString CrumbKey = QStringLiteral("encoder");
constexpr qint64 TicksPerSecond = 10000000;
constexpr int FramePollMs = 10;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

exportjob::exportjob(const ExportSettings &settings, const ExportTimeouts &timeouts, Clock clock,
                     ExportSourceFactory factory, std::shared_ptr<Shared> shared)
    : m_settings(settings)
    , m_timeouts(timeouts)
    , m_clock(std::move(clock))
    , m_factory(std::move(factory))
    , m_shared(std::move(shared))
{
}

exportjob::~exportjob() = default;

audioformat exportjob::exportAudioFormat()
{
    audioformat format;
    format.channels = 2;
    format.channelLayout = 3;
    format.bitsPerSample = 16;
    format.sampleRate = 48000;
    format.blockAlign = 8;
    format.sampleType = audioformat::IntegerSamples;
    return format;
}

int exportjob::bitRateFactor(int quality)
{
    switch (quality) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 8;
    default:
        return 2;
    }
}

QString exportjob::contextErrorText()
{
    return QStringLiteral("Не удалось создать контекст видеопроцессора для кодирования.");
}

QString exportjob::sameFileErrorText()
{
    return QStringLiteral("Имена исходного и результирующего файлов не могут совпадать.");
}

QString exportjob::encoderErrorText()
{
    return QStringLiteral("Не удалось запустить кодировщик.");
}

QString exportjob::videoWriteErrorText()
{
    return QStringLiteral("Ошибка записи видеокадра.");
}

QString exportjob::audioWriteErrorText()
{
    return QStringLiteral("Ошибка записи аудиокадра.");
}

QString exportjob::unsupportedTypeErrorText()
{
    return QStringLiteral("Этот тип файла не поддерживается. Выберите \"mp4\", \"webm\" или \"mp3\".");
}

QString exportjob::watermarkErrorText()
{
    return QStringLiteral("Не удалось прочитать изображение водяного знака.");
}

QString exportjob::mediaWaitErrorText()
{
    return QStringLiteral("Не удалось подготовить кадры проекта для кодирования.");
}

QString exportjob::finishErrorText()
{
    return QStringLiteral("Не удалось завершить запись файла.");
}

QString exportjob::noPictureErrorText()
{
    return QStringLiteral("В проекте нет видео. Чтобы сохранить звук проекта, выберите формат \"mp3\".");
}

QString exportjob::emptyProjectErrorText()
{
    return QStringLiteral("Проект пуст: в нём нет ни видео, ни звука.");
}

QString exportjob::standAsideErrorText()
{
    return QStringLiteral("Не удалось остановить обработку файлов библиотеки перед экспортом. Попробуйте ещё раз.");
}

QString exportjob::mediaFileErrorText(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось прочитать файл «%1»: %2. Экспорт остановлен.").arg(path, reason);
}

QString exportjob::createFailureText(const QString &text, const QString &outputPath, int error)
{
    const QString folder = QFileInfo(outputPath).absolutePath();
    // The file itself does not exist yet: a missing entry is the folder.
    QString reason = SystemError::text(error);
    if (error == ENOENT)
        reason = QStringLiteral("папка не найдена");
    return QStringLiteral("%1\nНе удалось создать файл в папке «%2»: %3.").arg(text, folder, reason);
}

QString exportjob::writeFailureText(const QString &text, const QString &outputPath, int error)
{
    // A folder removed while the export ran shows when the file takes its name.
    QString reason = SystemError::text(error);
    if (error == ENOENT)
        reason = QStringLiteral("папка «%1» не найдена").arg(QFileInfo(outputPath).absolutePath());
    return QStringLiteral("%1\nНе удалось записать файл «%2»: %3.").arg(text, outputPath, reason);
}

template<typename Emit> void exportjob::notify(Emit emitSignal) const
{
    std::lock_guard<std::mutex> lock(m_shared->encoderLock);
    if (m_shared->encoder)
        emitSignal(m_shared->encoder);
}

void exportjob::crumb(const QString &stage) const
{
    IComponentStates::set(CrumbKey, stage);
}

void exportjob::run(const std::shared_ptr<WinEvent> &cancelEvent)
{
    m_cancelEvent = cancelEvent;
    const qint64 startNs = steadyNs();
    m_mediaWatch.emplace(m_timeouts.mediaWaitLimitMs);
    crumb(QStringLiteral("init"));
    if (standAsideOthers() && prepare()) {
        runWriter();
        finish();
    }
    m_source.reset();
    // The export's frames, decoder pictures and encoder buffers were allocated on its own threads,
    // in their own malloc arenas, which keep freed memory mapped: without this the editor held
    // about 550 MB after a short export, and the next export grew on top of it.
    malloc_trim(0);
    m_timings.totalNs = steadyNs() - startNs;
    m_shared->timings = m_timings;
    m_shared->finished->set();
}

bool exportjob::standAsideOthers()
{
    // The export wants the decoders, the GPU and the CPU to itself; a running import and the
    // thumbnail work are asked to stop and are not resumed, their next request starts them again.
    // Each is waited for on its own end, up to a limit; one that outlasts it ends the export with
    // an error instead of letting it run beside work it could not stop.
    mediaimporter *importer = core::instance().mediaImporter();
    importer->requestStop();
    ThumbGenerator *thumbs = m_settings.thumbGenerator;
    if (thumbs)
        thumbs->releaseFrameStrip();
    bool stoodAside = importer->waitUntilIdle(m_timeouts.standAsideLimitMs);
    if (stoodAside && thumbs) {
        stoodAside = thumbs->waitUntilNoJobRuns(m_timeouts.standAsideLimitMs);
        if (stoodAside)
            thumbs->releaseGpuResources();
    }
    if (!stoodAside) {
        m_shared->running = false;
        notify([](mediaencoder *encoder) { Q_EMIT encoder->error(standAsideErrorText()); });
    }
    return stoodAside;
}

// Steps up to `started`. On a refusal the thread ends with running cleared and one `error`.
bool exportjob::prepare()
{
    auto refuse = [this](const QString &text) {
        m_shared->running = false;
        notify([&](mediaencoder *encoder) { Q_EMIT encoder->error(text); });
        return false;
    };
    // Any other ending would write nothing and still report a finished export.
    m_format = ExportFormat::forPath(m_settings.outputPath);
    if (!m_format)
        return refuse(unsupportedTypeErrorText());
    m_audioOnly = !m_format->hasPicture();
    const QSize size = m_settings.outputSize;
    // A video file is as long as its picture and a sound file as long as its sound: a project with
    // nothing to put in the file would end as a finished export with an empty one.
    m_totalTicks = m_audioOnly ? m_settings.soundEndTicks : m_settings.graphicalDurationTicks;
    if (m_settings.durationLimitTicks > 0)
        m_totalTicks = std::min(m_settings.durationLimitTicks, m_totalTicks);
    if (m_totalTicks <= 0)
        return refuse(m_audioOnly || m_settings.soundEndTicks <= 0 ? emptyProjectErrorText() : noPictureErrorText());

    m_source = m_factory(m_audioOnly);
    IExportSource::ContextSettings context;
    context.outputSize = size;
    context.renderEngine = m_settings.renderEngine;
    context.watermarkPath = m_settings.watermarkPath;
    context.watermarkOpacity = m_settings.watermarkOpacity / 100.0;
    context.watermarkPosition = m_settings.watermarkPosition;
    if (!m_source || !m_source->createContext(context))
        return refuse(contextErrorText());

    const QString canonical = QFileInfo(m_settings.outputPath).canonicalFilePath();
    if (!canonical.isEmpty() && m_settings.projectMediaFiles.contains(canonical.toLower()))
        return refuse(sameFileErrorText());
    // A watermark that cannot be read would leave every frame without it and still succeed.
    if (!m_audioOnly && !m_settings.watermarkPath.isEmpty() &&
        (!MediaFileCheck::isRegularFile(m_settings.watermarkPath) || !QImageReader(m_settings.watermarkPath).canRead()))
        return refuse(watermarkErrorText());
    crumb(QStringLiteral("context created"));

    // A clip without its media would be exported black or silent, or stall the export; so would a
    // file that opens but does not decode.
    exportmediacheck media;
    if (!media.check(m_settings.clipMediaFiles, m_totalTicks))
        return refuse(mediaFileErrorText(media.failedPath(), media.reason()));

    const int queueLimit = size.height() < 1200 ? 5 : 3;
    if (!m_source->initialize(m_settings.document, size, queueLimit, exactFramePeriodTicks(), exportAudioFormat()) ||
        !m_source->audioProcessor())
        return refuse(contextErrorText());
    crumb(QStringLiteral("encoding mediaprocessor init done"));

    // As many frames as the length holds at the rate, rounded: 90 for 3 s at 30 frames per second.
    m_frameCount = std::llround(double(m_totalTicks) / exactFramePeriodTicks());
    m_startMs = m_clock();
    m_lastEstimateSecond = 0;
    // The cancel flag is cleared by start(), not here: a cancel pressed while the export was being
    // set up ends it before it writes anything, and it never announces a start after the cancel.
    if (cancelled()) {
        m_shared->running = false;
        return false;
    }
    notify([](mediaencoder *encoder) { Q_EMIT encoder->started(); });
    return true;
}

double exportjob::exactFramePeriodTicks() const
{
    return TicksPerSecond / double(int(m_settings.frameRate));
}

// Frame times are computed from the frame's number, never summed: a sum of periods cut to whole
// ticks (333333 at 30 frames per second) falls behind the source's frames, whose starts lie on
// n x 333333.33, and would show the frame before from the second frame on.
qint64 exportjob::frameTime(qint64 index) const
{
    return std::llround(double(index) * exactFramePeriodTicks());
}

int exportjob::audioFrameBytes()
{
    // The mix arrives as 16-bit samples whatever blockAlign the float mix was set up with.
    const audioformat format = exportAudioFormat();
    return format.channels * format.bitsPerSample / 8;
}

qint64 exportjob::audioFramesFor(qint64 videoFrames) const
{
    // The file counts the picture in whole frames of 1 / (integer frame rate) seconds.
    return videoFrames * exportAudioFormat().sampleRate / int(m_settings.frameRate);
}

qint64 exportjob::soundTarget() const
{
    if (!m_audioOnly)
        return audioFramesFor(m_frameCount);
    return qint64(std::llround(double(m_totalTicks) * exportAudioFormat().sampleRate / TicksPerSecond));
}

qint64 exportjob::samplesToTicks(qint64 sampleFrames)
{
    return sampleFrames * TicksPerSecond / exportAudioFormat().sampleRate;
}

bool exportjob::waitWhilePaused()
{
    // A cancel wakes a paused export too: the thread would otherwise outlive the cancel's wait
    // with its file open.
    const int woken = WinEvent::waitForAny({m_shared->pauseEvent.get(), m_cancelEvent.get()}, -1);
    return woken == 0 && !cancelled();
}

std::shared_ptr<QImage> exportjob::waitForFrame(qint64 positionTicks)
{
    const qint64 startNs = steadyNs();
    const std::shared_ptr<WinEvent> composed = m_source->frameEvent();
    exportstallwatch &watch = *m_mediaWatch;
    watch.restart();
    for (;;) {
        if (std::shared_ptr<QImage> frame = m_source->takeFrame(positionTicks)) {
            m_timings.frameWaitNs += steadyNs() - startNs;
            return frame;
        }
        if (cancelled() || watch.stalled())
            return nullptr;
        WinEvent::waitForAny({composed.get(), m_cancelEvent.get()}, FramePollMs);
    }
}

std::shared_ptr<audiosample> exportjob::waitForAudio(int pollMs)
{
    audioprocessor *audio = m_source->audioProcessor();
    const std::shared_ptr<WinEvent> queued = audio->bufferQueuedEvent();
    exportstallwatch &watch = *m_mediaWatch;
    watch.restart();
    for (;;) {
        audiosamplePtr sample;
        if (audio->takeBuffer(sample))
            return sample;
        // The mixer queues its last buffer before it counts it as made.
        if (audio->finished())
            return audio->takeBuffer(sample) ? sample : nullptr;
        if (cancelled() || watch.stalled())
            return nullptr;
        WinEvent::waitForAny({queued.get(), m_cancelEvent.get()}, pollMs);
    }
}

QString exportjob::startFailureText(int error, const QString &encoderText) const
{
    switch (error) {
    case 0:
        // The encoder's own account: which codec at which size, and what the library said.
        return encoderText.isEmpty() ? encoderErrorText() : encoderErrorText() + QLatin1Char('\n') + encoderText;
    // The file could not be made in the folder.
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENAMETOOLONG:
        return createFailureText(encoderErrorText(), m_settings.outputPath, error);
    // It was made, and its first bytes could not be written.
    default:
        return writeFailureText(encoderErrorText(), m_settings.outputPath, error);
    }
}

QString exportjob::fileFailureText(const QString &text, int error) const
{
    return error != 0 ? writeFailureText(text, m_settings.outputPath, error) : text;
}

QString exportjob::mediaWaitFailureText(qint64 positionTicks) const
{
    // The pictures of the clips that show there are what did not deliver.
    const QStringList files = exportmediacheck::picturesAt(m_settings.clipMediaFiles, positionTicks);
    if (files.isEmpty())
        return mediaWaitErrorText();
    QStringList quoted;
    for (const QString &file : files)
        quoted.append(QStringLiteral("«%1»").arg(file));
    return QStringLiteral("%1\nНе удалось получить кадр из файла %2.").arg(mediaWaitErrorText(), quoted.join(", "));
}

void exportjob::commit(bool committed, int error)
{
    m_committed = committed;
    if (!committed)
        fail(fileFailureText(finishErrorText(), error));
}

void exportjob::fail(const QString &text)
{
    m_failed = true;
    notify([&](mediaencoder *encoder) { Q_EMIT encoder->error(text); });
}

void exportjob::progress(qint64 positionTicks)
{
    notify([&](mediaencoder *encoder) { Q_EMIT encoder->currentTime(positionTicks); });
    const qint64 elapsedMs = m_clock() - m_startMs;
    if (elapsedMs <= 3000 || elapsedMs / 1000 == m_lastEstimateSecond)
        return;
    m_lastEstimateSecond = elapsedMs / 1000;
    if (positionTicks <= 0)
        return;
    const qint64 remainingMs = (m_totalTicks - positionTicks) * elapsedMs / positionTicks;
    notify([&](mediaencoder *encoder) { Q_EMIT encoder->estimate(remainingMs); });
}

void exportjob::runWriter()
{
    ExportWriterSettings writerSettings;
    writerSettings.outputPath = m_settings.outputPath;
    writerSettings.outputSize = m_settings.outputSize;
    writerSettings.frameRate = int(m_settings.frameRate);
    writerSettings.quality = m_settings.quality;
    writerSettings.useHardwareEncoder = m_settings.useHardwareEncoder;
    writerSettings.sampleRate = exportAudioFormat().sampleRate;
    const std::unique_ptr<IExportWriter> writer = m_format->makeWriter(writerSettings);
    // Composing and mixing start while the encoders open.
    m_source->seek(0);
    if (!writer->begin()) {
        if (m_format->beginFailureCrumb)
            crumb(QString::fromLatin1(m_format->beginFailureCrumb));
        fail(startFailureText(writer->fileError(), writer->failureText()));
        return;
    }
    crumb(QStringLiteral("ready to encode to: %1").arg(m_settings.outputPath));

    // The picture and the sound go in step: a frame whenever the sound has reached its position,
    // else a buffer of sound. The sound track ends with the last frame (a file of sound alone: with
    // the project's sound, cut at the limit), or earlier when the mixer has nothing more.
    const qint64 frameCount = m_audioOnly ? 0 : m_frameCount;
    const qint64 audioTarget = soundTarget();
    qint64 frameIndex = 0;
    qint64 audioWritten = 0;
    bool mixerDone = false;
    bool ended = false;
    while (!cancelled()) {
        const bool videoDone = frameIndex >= frameCount;
        const bool soundDone = mixerDone || audioWritten >= audioTarget;
        ended = videoDone && soundDone;
        if (ended || !waitWhilePaused() || !running())
            break;
        const qint64 videoTicks = frameTime(frameIndex);
        if (!videoDone && (soundDone || samplesToTicks(audioWritten) >= videoTicks)) {
            if (!writeNextFrame(*writer, frameIndex))
                break;
            ++frameIndex;
            progress(frameTime(frameIndex));
        } else {
            const qint64 audioStartNs = steadyNs();
            const bool written = writeNextSound(*writer, audioTarget, &audioWritten, &mixerDone);
            m_timings.audioNs += steadyNs() - audioStartNs;
            if (!written)
                break;
            // A file of sound alone is as far as its sound; at its end, at its whole length.
            if (m_audioOnly)
                progress(mixerDone || audioWritten >= audioTarget ? m_totalTicks : samplesToTicks(audioWritten));
            else
                progress(frameTime(frameIndex));
        }
    }
    m_timings.frames = frameIndex;
    // Only a whole file takes the user's name; a failed or cancelled one goes with the writer.
    if (ended && !m_failed && !cancelled() && running()) {
        if (!writer->finish())
            fail(fileFailureText(finishErrorText(), writer->fileError()));
        else
            commit(writer->commit(), writer->fileError());
    }
    m_timings.conversionNs = writer->conversionNs();
    m_timings.encodeNs = writer->encodeNs();
}

bool exportjob::writeNextFrame(IExportWriter &writer, qint64 frameIndex)
{
    const qint64 position = frameTime(frameIndex);
    const std::shared_ptr<QImage> frame = waitForFrame(position);
    if (!frame) {
        if (!cancelled())
            fail(mediaWaitFailureText(position));
        return false;
    }
    if (frame->size() != m_settings.outputSize) {
        fail(contextErrorText());
        return false;
    }
    crumb(QStringLiteral("write video at %1").arg(position));
    const DecodedFrame decoded = m_source->directFrame();
    if (decoded.picture ? !writer.writeDecodedVideo(decoded, position) : !writer.writeVideo(*frame, position)) {
        fail(fileFailureText(videoWriteErrorText(), writer.fileError()));
        return false;
    }
    return true;
}

bool exportjob::writeNextSound(IExportWriter &writer, qint64 target, qint64 *written, bool *mixerDone)
{
    const audiosamplePtr sample = waitForAudio(FramePollMs);
    if (!sample) {
        // The mixer has nothing more: the sound ends where it is.
        *mixerDone = !cancelled();
        return *mixerDone;
    }
    const qint64 frames = std::min<qint64>(qint64(sample->length()) / audioFrameBytes(), target - *written);
    crumb(QStringLiteral("write audio at %1").arg(samplesToTicks(*written)));
    if (frames > 0 && !writer.writeAudio(sample->data(), int(frames))) {
        fail(fileFailureText(audioWriteErrorText(), writer.fileError()));
        return false;
    }
    *written += frames;
    return true;
}

void exportjob::finish()
{
    crumb(QStringLiteral("about to end"));
    m_source->shutdown();
    // A cancelled or failed export wrote only its temporary, which its writer took away with it. A
    // file that took its name is a completed export, even when a cancel came after that.
    if (m_committed)
        notify([](mediaencoder *encoder) { Q_EMIT encoder->completed(); });
    m_shared->running = false;
    crumb(QStringLiteral("done"));
}
