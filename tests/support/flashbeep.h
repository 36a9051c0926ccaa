#pragma once

// The picture-against-sound fixture of the real-time playback cases: a black video that flashes
// white for three frames at every half second past a whole one, a sound that beeps at those same
// instants, the preview's frame grid, and a recording of what a PulseAudio sink's monitor hears, put
// on the monotonic wall clock.

#include "platform/audio/pulseconnection.h"
#include "platform/audio/pulserecordstream.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace flashbeep {

constexpr int Fps = 30;
constexpr qint64 TicksPerSecond = 10000000;
constexpr qint64 Period = TicksPerSecond / Fps; // the "Normal" preview's frame period, 333333
constexpr int FlashFrames = 3;
constexpr double BeepSeconds = 0.1;

// Frame n of the preview starts at round(n x 10^7 / fps): frame times are computed, never summed,
// so the period is 333333 or 333334 ticks.
qint64 frameStart(qint64 n);
// The frame whose interval holds the time t.
qint64 frameIndexAt(qint64 t);
qint64 wallNs();

// Writes folder/flash.mp4 (320x180, its frames stamped at the preview's own frame times, so a case
// measures when pictures are presented against the sound, not which source frame a reader picks for
// a time a tick before one) and folder/beep.wav (1 kHz beeps of 0.1 s at k + 0.5 s), both `seconds`
// long.
bool writeMedia(const QString &folder, int seconds);
QString videoPath(const QString &folder);
QString soundPath(const QString &folder);

// One paint of the picture while playing: when it was painted (the monotonic wall clock), the
// playback clock just before and just after it, the frame it showed and whether that was white; and
// when the window that holds it was handed to the X server with it (0 until known).
struct PaintedFrame
{
    qint64 wallNs;
    qint64 clockBefore;
    qint64 clock;
    qint64 presented;
    bool white;
    qint64 shownNs = 0;
};

// What one cue (the flash and the beep at k + 0.5 s) came to.
struct CueMeasure
{
    enum Kind {
        Measured,   // offsetMs holds the flash against its beep
        HeldOff,    // the painter was held off (no paint while the flash was due, or a long gap before it)
        PassedOver, // the page painted while the flash was due, yet never showed it
        NoBeep      // no beep was heard near the cue
    };
    Kind kind = NoBeep;
    // The wall time of the first paint that showed a frame of the flash, less the wall time the
    // sound of that frame's own start was heard (the beep's onset plus the frame's distance from
    // the cue): positive when the picture came after the sound.
    double offsetMs = 0.0;
};

// Measures the cue at `cueTicks` from the paints (in the order painted) and the beeps' onsets. Only
// a frame of the flash's own FlashFrames frames counts as its flash, so that a flash never painted
// is told apart instead of being paired with the next one a second later. A gap of more than
// heldOffNs between two paints before the flash says the painter itself was held off.
CueMeasure measureCue(const std::vector<PaintedFrame> &paints, const std::vector<qint64> &beepOnsetsNs, qint64 cueTicks,
                      qint64 heldOffNs);

// What the sink's monitor hears, each piece with the wall time it arrived at. The server hands a
// piece over once it has played it into the sink, so the piece that came soonest after its samples
// tells best where the recording lies on the wall clock.
class MonitorRecording
{
public:
    bool start();
    void stop();
    // Wall times at which a beep began: the first loud sample after at least 50 ms of silence.
    std::vector<qint64> beepOnsetsNs();

private:
    struct Arrival
    {
        qint64 wallNs;
        qint64 frames; // recorded by then
    };
    PulseConnection m_connection;
    std::unique_ptr<PulseRecordStream> m_stream;
    int m_rate = 48000;
    int m_channels = 2;
    std::mutex m_lock;
    std::vector<qint16> m_left;
    std::vector<Arrival> m_arrivals;
};

} // namespace flashbeep
