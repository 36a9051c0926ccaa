#include "engine/export/exportjob.h"

#include "engine/audio/audioprocessor.h"
#include "engine/audio/audiosample.h"
#include "engine/core.h"
#include "engine/export/exportstallwatch.h"
#include "engine/export/ffmpegencoder.h"
#include "engine/export/mediaencoder.h"
#include "engine/export/mfencoder.h"
#include "engine/icomponentstates.h"
#include "engine/import/mediaimporter.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/mediafilecheck.h"
#include "foundation/systemerror.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cmath>

namespace {

const QString CrumbKey = QStringLiteral("encoder");
constexpr qint64 TicksPerSecond = 10000000;
constexpr int MixerBufferFrames = 1024;
constexpr int FramePollMs = 10;
constexpr int FFmpegAudioPollMs = 50;

bool endsWith(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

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

exportjob::Route exportjob::route() const
{
    if (endsWith(m_settings.outputPath, "mp4"))
        return Route::Mp4;
    if (endsWith(m_settings.outputPath, "webm") || endsWith(m_settings.outputPath, "mp3"))
        return Route::FFmpeg;
    return Route::Unsupported;
}

void exportjob::run(const std::shared_ptr<WinEvent> &cancelEvent)
{
    m_cancelEvent = cancelEvent;
    const qint64 startNs = steadyNs();
    crumb(QStringLiteral("init"));
    if (standAsideOthers() && prepare()) {
        if (route() == Route::Mp4)
            runMp4();
        else
            runFFmpeg();
        finish();
    }
    m_source.reset();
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
    if (route() == Route::Unsupported)
        return refuse(unsupportedTypeErrorText());
    m_audioOnly = endsWith(m_settings.outputPath, "mp3");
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

qint64 exportjob::framePeriodTicks() const
{
    return TicksPerSecond / int(m_settings.frameRate);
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

qint64 exportjob::audioStepTicks() const
{
    return MixerBufferFrames * TicksPerSecond / m_source->audioProcessor()->format().sampleRate;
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

bool exportjob::writeAudioUntil(mfencoder &writer, qint64 target, qint64 *written)
{
    const int frameBytes = audioFrameBytes();
    while (*written < target && !cancelled()) {
        const audiosamplePtr sample = waitForAudio(FramePollMs);
        if (!sample)
            return true; // the mixer has nothing more: the sound ends where it is
        const qint64 frames = qint64(sample->length()) / frameBytes;
        const qint64 kept = std::min(frames, target - *written);
        sample->setLength(std::size_t(kept * frameBytes));
        crumb(QStringLiteral("write audio at %1").arg(*written * TicksPerSecond / exportAudioFormat().sampleRate));
        const auto fileFailed = [&writer] { return writer.fileError() != 0; };
        if (writeWithRetries([&] { return SUCCEEDED(writer.writeAudioSample(*sample)); }, fileFailed) ==
            WriteResult::Failed) {
            if (writer.fileError() != 0)
                fail(fileFailureText(audioWriteErrorText(), writer.fileError()));
            else
                pauseWithError(audioWriteErrorText());
            return false;
        }
        *written += kept;
    }
    return true;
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
    exportstallwatch watch(m_timeouts.mediaWaitLimitMs);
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
    exportstallwatch watch(m_timeouts.mediaWaitLimitMs);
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

exportjob::WriteResult exportjob::writeWithRetries(const std::function<bool()> &write,
                                                   const std::function<bool()> &fileFailed)
{
    for (int attempt = 1;; ++attempt) {
        if (write())
            return WriteResult::Written;
        if (attempt >= m_timeouts.writeAttempts || fileFailed())
            return WriteResult::Failed;
        if (m_cancelEvent->wait(m_timeouts.writeRetryDelayMs) || cancelled())
            return WriteResult::Cancelled;
    }
}

void exportjob::pauseWithError(const QString &text)
{
    m_failed = true;
    m_shared->pauseEvent->reset();
    notify([&](mediaencoder *encoder) {
        Q_EMIT encoder->paused();
        Q_EMIT encoder->error(text);
    });
}

QString exportjob::startFailureText(int error) const
{
    switch (error) {
    case 0:
        return encoderErrorText();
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

void exportjob::runMp4()
{
    const int framesPerSecond = int(m_settings.frameRate);
    const audioformat format = exportAudioFormat();
    mfencoder writer(m_settings.outputPath);
    writer.setVideoBitRate(h264BitRate(m_settings.outputSize, framesPerSecond, bitRateFactor(m_settings.quality)));
    writer.setFrameSize(m_settings.outputSize.width(), m_settings.outputSize.height());
    writer.setFrameRate(framesPerSecond);
    writer.setUseHardware(m_settings.useHardwareEncoder);
    writer.setAudioFormat(format);
    m_source->seek(0);
    crumb(QStringLiteral("ready to encode to: %1").arg(m_settings.outputPath));

    const qint64 period = framePeriodTicks();
    const auto fileFailed = [&writer] { return writer.fileError() != 0; };
    // A write the file system refused leaves a broken file: the export ends there, with the reason.
    const auto writeFailed = [&](const QString &text) {
        if (writer.fileError() != 0)
            fail(fileFailureText(text, writer.fileError()));
        else
            pauseWithError(text);
    };
    qint64 frameIndex = 0;
    qint64 videoTicks = 0;
    qint64 audioTicks = 0;
    bool videoWritten = false;
    bool began = false;
    // The sound track is as long as the picture: the frames it will write.
    const qint64 audioLimit = audioFramesFor(m_frameCount);
    qint64 audioWritten = 0;
    while (!cancelled() && !(m_failed && writer.fileError() != 0)) {
        if (!waitWhilePaused() || !running() || frameIndex >= m_frameCount)
            break;
        if (audioTicks > videoTicks) {
            std::shared_ptr<QImage> frame = waitForFrame(videoTicks);
            if (!frame) {
                if (!cancelled())
                    fail(mediaWaitFailureText(videoTicks));
                break;
            }
            if (frame->size() != m_settings.outputSize) {
                fail(contextErrorText());
                break;
            }
            if (!writer.hasBegun()) {
                if (FAILED(writer.beginWriting(true))) {
                    fail(startFailureText(writer.fileError()));
                    break;
                }
                began = true;
                videoWritten = true;
            }
            crumb(QStringLiteral("write video at %1").arg(videoTicks));
            const qint64 time = videoTicks;
            const WriteResult result = writeWithRetries(
                [&] { return SUCCEEDED(writer.writeVideoFrame(time, period, frame->constBits())); }, fileFailed);
            if (result == WriteResult::Failed)
                writeFailed(videoWriteErrorText());
            videoTicks = frameTime(++frameIndex);
        } else if (!videoWritten || !writer.hasBegun()) {
            audioTicks += audioStepTicks();
        } else {
            const qint64 audioStartNs = steadyNs();
            const audiosamplePtr sample = waitForAudio(FramePollMs);
            const qint64 duration = sample ? sample->sampleDuration() : 0;
            crumb(QStringLiteral("write audio at %1").arg(audioTicks));
            if (sample) {
                // Never past the end of the last frame the loop will write.
                const qint64 frames = std::min<qint64>(qint64(sample->length()) / audioFrameBytes(),
                                                       std::max<qint64>(0, audioLimit - audioWritten));
                sample->setLength(std::size_t(frames * audioFrameBytes()));
                if (frames > 0 && writeWithRetries([&] { return SUCCEEDED(writer.writeAudioSample(*sample)); },
                                                   fileFailed) == WriteResult::Failed)
                    writeFailed(audioWriteErrorText());
                audioWritten += frames;
            }
            m_timings.audioNs += steadyNs() - audioStartNs;
            audioTicks += duration;
            if (duration == 0)
                audioTicks += audioStepTicks();
        }
        progress(videoTicks);
        if (cancelled())
            break;
    }
    // The sound the loop had not reached yet when the last frame went out, up to that frame's end.
    if (writer.hasBegun() && !m_failed && !cancelled() && running())
        writeAudioUntil(writer, audioFramesFor(writer.framesWritten()), &audioWritten);
    m_timings.frames = writer.framesWritten();
    const bool finalized = !writer.hasBegun() || SUCCEEDED(writer.finalize());
    if (!finalized && !m_failed && !cancelled())
        fail(fileFailureText(finishErrorText(), writer.fileError()));
    // Only a whole file takes the user's name; a failed or cancelled one goes with the writer.
    if (began && !m_failed && !cancelled() && running())
        commit(writer.commit(), writer.fileError());
    m_timings.conversionNs = writer.conversionNs();
    m_timings.encodeNs = writer.encodeNs();
}

void exportjob::runFFmpeg()
{
    audioprocessor *audio = m_source->audioProcessor();
    const int sampleRate = audio->format().sampleRate;
    ffmpegencoder writer;
    writer.setPath(m_settings.outputPath);
    if (!m_audioOnly) {
        writer.setWidth(m_settings.outputSize.width());
        writer.setHeight(m_settings.outputSize.height());
        writer.setFrameRate(int(m_settings.frameRate));
        writer.setMode(ffmpegencoder::VideoAndAudio);
    } else {
        writer.setMode(ffmpegencoder::AudioOnly);
    }
    writer.setSampleRate(sampleRate);
    writer.setInputSampleFormat(1);
    writer.setQuality(m_settings.quality);
    if (!writer.open()) {
        crumb(QStringLiteral("open ffmpegencoder error"));
        fail(startFailureText(writer.fileError()));
        return;
    }
    m_source->seek(0);
    crumb(QStringLiteral("ready to encode to: %1").arg(m_settings.outputPath));

    constexpr int BytesPerSampleFrame = 4;
    const int frameSamples = writer.audioFrameSize();
    const int frameBytes = frameSamples * BytesPerSampleFrame;
    qint64 frameIndex = 0;
    qint64 videoTicks = 0;
    qint64 audioTicks = 0;
    // Once the mixer has delivered its last buffer, the audio time stops; the picture goes on alone.
    bool audioDone = frameBytes == 0;
    QByteArray pending;
    auto writePending = [&](int samples) {
        const auto *data = reinterpret_cast<const uint8_t *>(pending.constData());
        return writer.writeAudioFrame(&data, samples);
    };
    while (!cancelled()) {
        // After the last frame the sound goes on to the frames' end.
        const bool videoDone = frameIndex >= m_frameCount;
        const bool ended =
            m_audioOnly ? videoTicks >= m_totalTicks : videoDone && (audioTicks > videoTicks || audioDone);
        if (!waitWhilePaused() || !running() || ended)
            break;
        if (!m_audioOnly && !videoDone && (audioTicks > videoTicks || audioDone)) {
            std::shared_ptr<QImage> frame = waitForFrame(videoTicks);
            if (!frame) {
                if (!cancelled())
                    fail(mediaWaitFailureText(videoTicks));
                break;
            }
            crumb(QStringLiteral("write video at %1").arg(videoTicks));
            // A failed write is reported: the file would otherwise be taken for a finished export.
            if (!writer.writeVideoFrame(*frame, videoTicks / 10000)) {
                fail(fileFailureText(videoWriteErrorText(), writer.fileError()));
                break;
            }
            videoTicks = frameTime(++frameIndex);
        } else {
            const audiosamplePtr sample = waitForAudio(FFmpegAudioPollMs);
            if (sample)
                pending.append(reinterpret_cast<const char *>(sample->data()), int(sample->length()));
            else
                audioDone = !cancelled();
            bool written = true;
            while (written && pending.size() >= frameBytes) {
                written = writePending(frameSamples);
                crumb(QStringLiteral("write audio at %1").arg(audioTicks));
                audioTicks += frameSamples * TicksPerSecond / sampleRate;
                pending.remove(0, frameBytes);
            }
            if (!written) {
                fail(fileFailureText(audioWriteErrorText(), writer.fileError()));
                break;
            }
            if (m_audioOnly)
                videoTicks = audioDone ? std::max(audioTicks, m_totalTicks) : audioTicks;
        }
        progress(videoTicks);
    }
    // The mixer's last part of a frame belongs to the sound too.
    if (!m_failed && !cancelled() && audioDone && pending.size() >= BytesPerSampleFrame) {
        if (!writePending(pending.size() / BytesPerSampleFrame))
            fail(fileFailureText(audioWriteErrorText(), writer.fileError()));
    }
    if (!writer.finish() && !m_failed && !cancelled())
        fail(fileFailureText(finishErrorText(), writer.fileError()));
    // Only a whole file takes the user's name; a failed or cancelled one goes with the writer.
    if (!m_failed && !cancelled() && running())
        commit(writer.commit(), writer.fileError());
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
