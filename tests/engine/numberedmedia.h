#pragma once
// Videos whose every frame shows its own number, written by the ffmpeg program, and the reading of
// that number back from a picture: from the ffmpeg program's decode of a source (the reference) and
// from the frames the engine makes of it.
//
// The picture, as a player shows it upright: its upper two thirds are 4 x 2 cells, one bit of the
// frame number each (bit b in column b % 4 of row b / 4; light for 1, dark grey for 0), its lower
// third red on the left half and green on the right. A picture turned, mirrored, squeezed or placed
// anywhere but where it belongs reads as no number (the colours or the cells are not where they are
// looked for). The cells are large, so that x264 or VP8 at a low rate, 4:2:0 chroma and scaling to a
// small frame leave them readable.
//
// The ffmpeg program costs most of a second of processor time for each start, so every source is
// written by one run of it and decoded by another, once per test program.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace numbered {

// A source file: how the ffmpeg program writes it.
struct Source
{
    const char *file; // name, with the container's suffix
    const char *rate; // frames per second, as ffmpeg takes it ("30", "30000/1001")
    QSize stored;     // the size the encoder stores (before the display rotation, pixels as stored)
    double seconds = 1.0;
    QStringList output;                  // codec and muxer options
    int rotation = 0;                    // the "rotate" tag written into the display matrix (90, 180, 270); 0: none
    const char *sampleAspect = nullptr;  // the pixels' aspect ("4/3"); null: square
    const char *displayAspect = nullptr; // the picture's aspect the encoder is told ("4:3"); null: none
    // A variable rate: frame N starts at timingMs(N) milliseconds (the setpts expression that writes
    // it is made from the same formula).
    bool variableRate = false;
    double videoDelay = 0.0; // seconds the picture starts after its (silent) sound
    // Not numbered: black with a white frame at 1.0 s and a 1 kHz beep from 1.0 s to 1.1 s.
    bool flashAndBeep = false;
    // The sound's codec options: a numbered source gets a tone with them, the flash-and-beep clip its
    // beep (AAC when empty).
    QStringList sound = {};
};

// The variable rate's frame times: steps from 16 ms to 64 ms.
std::int64_t timingMs(int frame);

// The sources the tests share: H.264 at the common rates, WebM (whose milliseconds round the frame
// times of a steady rate), VP9 with Opus in WebM and Matroska (whose muxer moves the picture by the
// sound's codec delay), a variable rate, streams that begin after 0, a camera's long MPEG-2 program
// stream, display rotations, pixels that are not square, and the flash-and-beep clip in H.264 with
// AAC and in VP9 with Opus.
const QVector<Source> &catalogue();
const Source &source(const QString &file);

// The source as the ffmpeg program shows it: every frame's number and start (seconds from the file's
// media time 0), its shown size, its length.
struct Reference
{
    QString path;
    QSize shown;
    QVector<long double> starts; // by frame number
    long double length = 0.0L;   // media time 0 to the end of the last frame
    QVector<QImage> frames;      // as the ffmpeg program decodes them (display rotation applied)
    QVector<std::int16_t> sound; // the flash-and-beep clip's sound (mono, 48 kHz) as decoded
    QString problem;             // why the source cannot serve as a reference
    // The flash-and-beep clip: where its first picture and its first sample heard lie on the file's
    // clock (seconds), as ffprobe decodes them, so that the distance between its flash and its beep
    // is the one players give.
    double pictureStart = 0.0;
    double soundStart = 0.0;
};
// Writes every source of the catalogue into the folder with one run of the ffmpeg program, decodes
// them with another, and keeps the references: the starts are the generator's own (k / rate after
// the picture's start for a steady rate, timingMs for the variable one), the numbers are read from
// the ffmpeg program's decode, each of which must show its own index.
const Reference &reference(const QString &folder, const QString &file);

// The number of the source frame shown at media time m (seconds). Forward, the frame whose interval
// [start, next start) holds m; reversed, the frame whose interval ends at or after m: the one running
// backwards through m. Before the first frame the first, after the last the last.
int expectedNumber(const Reference &reference, long double mediaTime, bool reversed);

// The number shown by the picture lying in `area` of the image (RGB); -1 when the picture does not
// read as one (no red and green where the lower third lies, a cell neither light nor dark).
int readNumber(const QImage &image, const QRectF &area);

// Every frame of the file's first video stream as the ffmpeg program decodes and shows it (display
// rotation applied, pixels as stored), in display order, at `size`; with `sound`, its first sound
// stream too, mono at 48 kHz. One run of the program.
QVector<QImage> decodedFrames(const QString &path, const QSize &size, QVector<std::int16_t> *sound = nullptr);

// Where a picture of `shown` lies in a frame of `frame`: fitted, centred.
QRectF placedArea(const QSize &shown, const QSize &frame);

// The columns where the picture's lower third starts and ends on its row, and the rows where the
// picture starts and ends on the column through its red half: its extent as drawn.
QRectF drawnExtent(const QImage &image, const QRectF &area);

// When the first decoded frame of the file's first stream of a kind ("v:0", "a:0") shows or sounds,
// in seconds on the file's clock, as ffprobe decodes it (the samples the decoder drops taken off); 0
// when it tells none.
double firstFrameTime(const QString &path, const char *stream);

// Whether the picture is the flash: white all over, the lower third included.
bool isFlash(const QImage &frame);
// The first sample louder than half the beep's level; -1 when none.
int beepStart(const QVector<std::int16_t> &sound);

} // namespace numbered
