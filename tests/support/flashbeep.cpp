/*
 * Makes a clip whose picture flashes and whose sound beeps in the middle of every second, and
 * measures how far apart the two come out. Paint records give the flash side. For the beep side,
 * MonitorRecording records the monitor of the private sound server's sink and turns loud samples
 * into wall times. measureCue joins both lists for one cue, so paints and onsets must be on the
 * same nanosecond clock.
 */
#include "tests/support/flashbeep.h"

#include "tests/support/audioproject.h"
#include "tests/support/mediafiles.h"
#include "tests/support/privatepulseserver.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace flashbeep {

qint64 frameStart(qint64 n)
{
    // Rounds to the nearest tick instead of down: with 30 frames and 10000000 ticks a second,
    // frame 2 starts at 666667, not 666666.
    return (2 * n * TicksPerSecond + Fps) / (2 * Fps);
}

qint64 frameIndexAt(qint64 t)
{
    // The division can land one frame low where a start was rounded down: at those rates tick
    // 333333 gives 0, though frame 1 starts there.
    qint64 n = t * Fps / TicksPerSecond;
    while (frameStart(n + 1) <= t)
        ++n;
    while (n > 0 && frameStart(n) > t)
        --n;
    return n;
}

qint64 wallNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

QString videoPath(const QString &folder)
{
    return folder + QStringLiteral("/flash.mp4");
}

QString soundPath(const QString &folder)
{
    return folder + QStringLiteral("/beep.wav");
}

bool writeMedia(const QString &folder, int seconds)
{
    // The time base and setpts stamp each frame in ticks, and passthrough keeps ffmpeg from
    // retiming them. The sound is written only if this succeeds.
    const bool video = kvtest::runFfmpeg(
        {QStringLiteral("-y"),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=320x180:r=%1:d=%2").arg(Fps).arg(seconds),
         QStringLiteral("-vf"),
         QStringLiteral("drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='between(mod(n,%1),%2,%3)',"
                        "settb=1/%4,setpts=N*%5")
             .arg(Fps)
             .arg(Fps / 2)
             .arg(Fps / 2 + FlashFrames - 1)
             .arg(TicksPerSecond)
             .arg(Period),
         QStringLiteral("-fps_mode"),
         QStringLiteral("passthrough"),
         QStringLiteral("-enc_time_base"),
         QStringLiteral("1/%1").arg(TicksPerSecond),
         QStringLiteral("-video_track_timescale"),
         QString::number(TicksPerSecond),
         QStringLiteral("-c:v"),
         QStringLiteral("libx264"),
         QStringLiteral("-preset"),
         QStringLiteral("ultrafast"),
         QStringLiteral("-g"),
         QString::number(Fps),
         QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"),
         videoPath(folder)});
    return video && kvtest::writeFloatWav(soundPath(folder), 48000, 2, seconds, [](int, double t) {
               // Seconds since the middle of the current second: t = 2.52 gives 0.02, and a
               // negative value is silence.
               const double sinceCue = t - std::floor(t) - 0.5;
               return sinceCue >= 0 && sinceCue < BeepSeconds ? float(0.5 * std::sin(2 * M_PI * 1000 * sinceCue))
                                                              : 0.0f;
           });
}

CueMeasure measureCue(const std::vector<PaintedFrame> &paints, const std::vector<qint64> &beepOnsetsNs, qint64 cueTicks,
                      qint64 heldOffNs)
{
    CueMeasure measure;
    const qint64 flashEnd = frameStart(frameIndexAt(cueTicks) + FlashFrames);
    const auto ofTheFlash = [cueTicks, flashEnd](const PaintedFrame &paint) {
        return paint.white && paint.presented >= cueTicks && paint.presented < flashEnd;
    };
    const auto flash = std::find_if(paints.begin(), paints.end(), ofTheFlash);
    if (flash == paints.end()) {
        // No paint showed the flash. It was passed over if some paint's clock readings lay within
        // it, otherwise painting was held off throughout.
        const bool paintedWhileDue = std::any_of(paints.begin(), paints.end(), [cueTicks, flashEnd](const auto &p) {
            return p.clockBefore >= cueTicks && p.clock < flashEnd;
        });
        measure.kind = paintedWhileDue ? CueMeasure::PassedOver : CueMeasure::HeldOff;
        return measure;
    }
    if (flash != paints.begin() && flash->wallNs - (flash - 1)->wallNs > heldOffNs) {
        measure.kind = CueMeasure::HeldOff;
        return measure;
    }
    // The wall time the clock stood at the cue, by the paint's own clock reading: it pairs the flash
    // with its beep among beeps a second apart.
    const double cueNs = double(flash->wallNs) - double(flash->clockBefore - cueTicks) * 100.0;
    const auto beep = std::min_element(beepOnsetsNs.begin(), beepOnsetsNs.end(), [cueNs](qint64 a, qint64 b) {
        return std::abs(double(a) - cueNs) < std::abs(double(b) - cueNs);
    });
    // Beeps are a second apart, so the 0.3 s bound keeps a neighbouring cue's beep from standing
    // in for a missing one.
    if (beep == beepOnsetsNs.end() || std::abs(double(*beep) - cueNs) > 0.3e9)
        return measure;
    // Moves the beep to the painted frame's own position. A beep at 1000 ms and a frame 333333
    // ticks past the cue give 1033.3 ms; painted at 1040 ms, the offset is +6.7 ms, picture late.
    const double frameHeardNs = double(*beep) + double(flash->presented - cueTicks) * 100.0;
    measure.kind = CueMeasure::Measured;
    measure.offsetMs = (double(flash->wallNs) - frameHeardNs) / 1e6;
    return measure;
}

bool MonitorRecording::start()
{
    if (!m_connection.connect())
        return false;
    m_stream = std::make_unique<PulseRecordStream>(m_connection);
    if (!m_stream->open(kvtest::PrivatePulseServer::sinkName() + QStringLiteral(".monitor"), 5))
        return false;
    m_rate = int(m_stream->sampleSpec().rate);
    m_channels = int(m_stream->sampleSpec().channels);
    // Set before uncorking, and after the rate and channel count it relies on.
    m_stream->setDataHandler([this](const void *data, size_t bytes) {
        const qint64 now = wallNs();
        std::lock_guard<std::mutex> lock(m_lock);
        const size_t frames = bytes / (2 * size_t(m_channels));
        const auto *samples = static_cast<const qint16 *>(data);
        // Keeps the first channel only. A null block is a hole, stored as silence so that sample
        // indexes still match time.
        for (size_t i = 0; i < frames; ++i)
            m_left.push_back(samples ? samples[i * size_t(m_channels)] : 0);
        m_arrivals.push_back({now, qint64(m_left.size())});
    });
    return m_stream->setCorked(false);
}

void MonitorRecording::stop()
{
    if (m_stream)
        m_stream->setCorked(true);
    m_stream.reset();
}

std::vector<qint64> MonitorRecording::beepOnsetsNs()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Sample i of the recording was heard at origin + i / rate.
    double originNs = 1e300;
    // Delivery delay only makes an arrival later, so the earliest implied origin is the closest.
    // At 48000 Hz, 4800 frames at 150 ms imply 50 ms and 9600 at 240 ms imply 40 ms; 40 is used.
    for (const Arrival &arrival : m_arrivals)
        originNs = std::min(originNs, double(arrival.wallNs) - double(arrival.frames) * 1e9 / m_rate);
    std::vector<qint64> onsets;
    const qint64 quiet = m_rate / 20;
    // Starts as if silence came before, so a beep at the first sample counts. The 50 ms of quiet
    // needed keeps the tone's own zero crossings from counting as new beeps.
    qint64 silentRun = quiet;
    for (qint64 i = 0; i < qint64(m_left.size()); ++i) {
        if (std::abs(int(m_left[size_t(i)])) > 3000) {
            if (silentRun >= quiet)
                onsets.push_back(qint64(originNs + double(i) * 1e9 / m_rate));
            silentRun = 0;
        } else {
            ++silentRun;
        }
    }
    return onsets;
}

} // namespace flashbeep
