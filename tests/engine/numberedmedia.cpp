#include "tests/engine/numberedmedia.h"

#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace numbered {

namespace {

constexpr int Bits = 8;
constexpr int Columns = 4;
constexpr int CellRows = 2;
constexpr double SoundShortfall = 0.2;

// The pattern drawn over a dark grey picture by ffmpeg's drawbox filter: red and green below, and
// each bit's light cell above, drawn on the frames whose number n has that bit. The boxes overlap by a
// pixel where the picture's size does not divide evenly.
QString pattern()
{
    QString boxes = QStringLiteral("drawbox=x=0:y=ih*2/3:w=iw/2:h=ih/3+1:color=0xDC2828:t=fill,"
                                   "drawbox=x=iw/2:y=ih*2/3:w=iw/2+1:h=ih/3+1:color=0x28C828:t=fill");
    for (int bit = 0; bit < Bits; ++bit) {
        boxes += QStringLiteral(",drawbox=x=iw*%1/%2:y=ih*%3/3:w=iw/%2+1:h=ih/3+1:color=0xE6E6E6:t=fill:"
                                "enable='mod(floor(n/%4)\\,2)'")
                     .arg(bit % Columns)
                     .arg(Columns)
                     .arg(bit / Columns)
                     .arg(1 << bit);
    }
    return boxes;
}

// The picture is drawn upright and then stored so that a player turning it by the tag shows it
// upright again: the tag 90 turns it a quarter counter-clockwise for display, 270 clockwise.
QString storing(int rotation)
{
    switch (rotation) {
    case 90:
        return QStringLiteral(",transpose=clock");
    case 180:
        return QStringLiteral(",hflip,vflip");
    case 270:
        return QStringLiteral(",transpose=cclock");
    default:
        return QString();
    }
}

int luma(QRgb pixel)
{
    return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
}

QRgb averaged(const QImage &image, double x, double y)
{
    const int cx = std::clamp(int(x), 0, image.width() - 1);
    const int cy = std::clamp(int(y), 0, image.height() - 1);
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = std::clamp(cx + dx, 0, image.width() - 1);
            const int py = std::clamp(cy + dy, 0, image.height() - 1);
            const QRgb pixel = image.pixel(px, py);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    }
    return qRgb(r / n, g / n, b / n);
}

bool lit(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 35;
}

// The files are tiny: one thread per encoder and decoder costs far less than starting a dozen.
QStringList x264()
{
    return {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "15", "-threads", "1"};
}

QStringList vp9()
{
    return {"-c:v",     "libvpx-vp9", "-b:v", "400k",    "-g", "15",       "-deadline",
            "realtime", "-cpu-used",  "8",    "-row-mt", "0",  "-threads", "1"};
}

// Opus as browsers and download sites write it: a 6.5 ms pre-skip the container keeps apart.
QStringList opus()
{
    return {"-c:a", "libopus", "-b:a", "64k"};
}

// A camera's or a DVD's MPEG-2 program stream: the muxer starts its streams at about 0.54 s, a key
// frame comes every 12 frames, and nothing in the file indexes them.
QStringList programStream()
{
    return {"-c:v", "mpeg2video", "-q:v", "3", "-g", "12", "-bf", "2", "-threads", "1", "-f", "mpeg"};
}

QStringList dvd()
{
    return {"-c:v", "mpeg2video", "-q:v", "3", "-g", "12", "-bf", "2", "-threads", "1", "-f", "vob"};
}

Source withSound(Source source, const QStringList &sound)
{
    source.sound = sound;
    return source;
}

QStringList vp8()
{
    return {"-c:v", "libvpx", "-b:v", "400k", "-g", "15", "-deadline", "realtime", "-cpu-used", "8", "-threads", "1"};
}

// A rate as a fraction.
struct Rate
{
    long long num = 0;
    long long den = 1;
};

Rate rateOf(const char *text)
{
    const QStringList parts = QString::fromLatin1(text).split('/');
    return {parts[0].toLongLong(), parts.size() > 1 ? parts[1].toLongLong() : 1};
}

QSize decodedSize(const Source &source)
{
    return source.rotation == 90 || source.rotation == 270 ? source.stored.transposed() : source.stored;
}

// The shape players show: the stored pixels at their aspect, or the aspect the encoder was told,
// turned by the display rotation.
QSize shownSize(const Source &source)
{
    QSize shown = source.stored;
    const auto fraction = [](const char *text, QChar separator) {
        const QStringList parts = QString::fromLatin1(text).split(separator);
        return parts[0].toDouble() / parts.value(1, "1").toDouble();
    };
    if (source.displayAspect)
        shown = QSize(int(std::lround(shown.height() * fraction(source.displayAspect, ':'))), shown.height());
    else if (source.sampleAspect)
        shown = QSize(int(std::lround(shown.width() * fraction(source.sampleAspect, '/'))), shown.height());
    return source.rotation == 90 || source.rotation == 270 ? shown.transposed() : shown;
}

QString beepExpression()
{
    return QStringLiteral("if(between(t\\,1\\,1.1)\\,0.5*sin(2*PI*1000*t)\\,0)");
}

// The inputs and output options that write one source.
struct Writing
{
    QStringList inputs;
    QStringList output;
};

Writing writing(const Source &source, int firstInput, const QString &path)
{
    Writing w;
    const bool turned = source.rotation == 90 || source.rotation == 270;
    const QSize upright = turned ? source.stored.transposed() : source.stored;
    const QString size = QStringLiteral("%1x%2").arg(upright.width()).arg(upright.height());
    if (source.flashAndBeep) {
        w.inputs << "-f"
                 << "lavfi"
                 << "-i"
                 << QStringLiteral("color=c=black:s=%1:r=%2:d=%3,format=gray,geq=lum='if(eq(N\\,30)\\,255\\,0)'")
                        .arg(size, QString::fromLatin1(source.rate))
                        .arg(source.seconds);
        w.inputs << "-f"
                 << "lavfi"
                 << "-i" << QStringLiteral("aevalsrc='%1|%1':s=48000:d=%2").arg(beepExpression()).arg(source.seconds);
        w.output << "-map" << QStringLiteral("%1:v").arg(firstInput) << "-map"
                 << QStringLiteral("%1:a").arg(firstInput + 1);
        w.output << (source.sound.isEmpty() ? QStringList{"-c:a", "aac", "-b:a", "192k"} : source.sound);
    } else {
        QString video = QStringLiteral("color=c=0x3C3C3C:s=%1:r=%2:d=%3,format=rgb24,%4%5")
                            .arg(size, QString::fromLatin1(source.rate))
                            .arg(source.seconds)
                            .arg(pattern(), storing(source.rotation));
        if (source.sampleAspect)
            video += QStringLiteral(",setsar=%1").arg(QString::fromLatin1(source.sampleAspect));
        w.inputs << "-f"
                 << "lavfi"
                 << "-i" << video;
        w.output << "-map" << QStringLiteral("%1:v").arg(firstInput);
        if (source.variableRate)
            w.output << "-vf" << QStringLiteral("settb=1/1000,setpts=N*40+mod(N*N*7\\,25)") << "-enc_time_base"
                     << "1/1000"
                     << "-fps_mode"
                     << "passthrough";
        if (source.videoDelay > 0.0) {
            w.inputs << "-f"
                     << "lavfi"
                     << "-i"
                     << QStringLiteral("anullsrc=r=48000:cl=stereo:d=%1").arg(source.seconds + source.videoDelay);
            w.output << "-map" << QStringLiteral("%1:a").arg(firstInput + 1) << "-vf"
                     << QStringLiteral("setpts=PTS+%1/TB").arg(source.videoDelay) << "-c:a"
                     << "pcm_s16le";
        }
        if (!source.sound.isEmpty()) {
            // The tone stops before the picture, whose end is then the file's end (a sound codec's
            // last frame may run on past it).
            w.inputs << "-f"
                     << "lavfi"
                     << "-i" << QStringLiteral("sine=f=440:r=48000:d=%1").arg(source.seconds - SoundShortfall);
            w.output << "-map" << QStringLiteral("%1:a").arg(firstInput + 1) << source.sound;
        }
        if (source.displayAspect)
            w.output << "-aspect" << QString::fromLatin1(source.displayAspect);
    }
    w.output << source.output << path;
    return w;
}

QString plainPath(const QString &path)
{
    return path + QStringLiteral(".plain.") + QFileInfo(path).suffix();
}

bool writeAll(const QString &folder)
{
    QStringList inputs;
    QStringList outputs;
    QStringList tagging;
    int turned = 0;
    for (const Source &source : catalogue()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(source.file));
        const Writing w = writing(source, int(inputs.count("-i")), source.rotation ? plainPath(path) : path);
        inputs << w.inputs;
        outputs << w.output;
        if (source.rotation) {
            // The encoder leaves the display matrix out; a stream copy writes it.
            tagging << "-i" << plainPath(path);
            tagging << "-map" << QStringLiteral("%1").arg(turned++) << "-c"
                    << "copy"
                    << "-metadata:s:v:0" << QStringLiteral("rotate=%1").arg(source.rotation) << path;
        }
    }
    if (!kvtest::runFfmpeg(inputs + outputs))
        return false;
    return tagging.isEmpty() || kvtest::runFfmpeg(tagging);
}

QVector<QImage> framesOf(const QByteArray &raw, const QSize &size)
{
    QVector<QImage> frames;
    const int bytes = size.width() * size.height() * 3;
    for (int offset = 0; bytes > 0 && offset + bytes <= raw.size(); offset += bytes) {
        const QImage frame(reinterpret_cast<const uchar *>(raw.constData()) + offset, size.width(), size.height(),
                           size.width() * 3, QImage::Format_RGB888);
        frames.append(frame.copy());
    }
    return frames;
}

QVector<std::int16_t> samplesOf(const QByteArray &raw)
{
    QVector<std::int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.constData(), size_t(samples.size()) * 2);
    return samples;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How long the last frame of a variable rate shows, as its container says.
long double lastFrameLength(const QString &path)
{
    const QJsonArray frames =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-select_streams", "v:0", "-show_frames", "-show_entries",
                                                           "frame=pkt_duration_time"}))
            .object()
            .value("frames")
            .toArray();
    return frames.isEmpty() ? 0.0L
                            : (long double)frames.last().toObject().value("pkt_duration_time").toString().toDouble();
}

QHash<QString, Reference> decodeAll(const QString &folder)
{
    QHash<QString, Reference> references;
    QStringList arguments;
    QStringList outputs;
    int index = 0;
    for (const Source &source : catalogue()) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(source.file));
        arguments << "-threads"
                  << "1"
                  << "-i" << path;
        outputs << "-map" << QStringLiteral("%1:v:0").arg(index) << "-fps_mode"
                << "passthrough"
                << "-f"
                << "rawvideo"
                << "-pix_fmt"
                << "rgb24" << path + QStringLiteral(".rgb");
        if (source.flashAndBeep)
            outputs << "-map" << QStringLiteral("%1:a:0").arg(index) << "-ac"
                    << "1"
                    << "-ar"
                    << "48000"
                    << "-f"
                    << "s16le" << path + QStringLiteral(".pcm");
        ++index;
    }
    const bool decoded = kvtest::runFfmpeg(arguments + outputs);
    for (const Source &source : catalogue()) {
        Reference ref;
        ref.path = QDir(folder).filePath(QString::fromLatin1(source.file));
        ref.shown = shownSize(source);
        if (!decoded) {
            ref.problem = QStringLiteral("the ffmpeg program could not decode the sources");
            references.insert(QString::fromLatin1(source.file), ref);
            continue;
        }
        ref.frames = framesOf(readAll(ref.path + QStringLiteral(".rgb")), decodedSize(source));
        if (source.flashAndBeep) {
            ref.sound = samplesOf(readAll(ref.path + QStringLiteral(".pcm")));
            ref.pictureStart = firstFrameTime(ref.path, "v:0");
            ref.soundStart = firstFrameTime(ref.path, "a:0");
        }
        const Rate rate = rateOf(source.rate);
        for (int k = 0; k < ref.frames.size(); ++k) {
            if (source.variableRate)
                ref.starts.append((long double)timingMs(k) / 1000.0L);
            else
                ref.starts.append((long double)source.videoDelay + (long double)k * rate.den / rate.num);
            // The generator's numbers in the ffmpeg program's decode, upright and in order.
            if (!source.flashAndBeep && ref.problem.isEmpty()) {
                const int number = readNumber(ref.frames[k], QRectF(QPointF(0, 0), decodedSize(source)));
                if (number != k)
                    ref.problem = QStringLiteral("frame %1 of the ffmpeg decode of %2 reads %3")
                                      .arg(k)
                                      .arg(QString::fromLatin1(source.file))
                                      .arg(number);
            }
        }
        if (ref.frames.isEmpty()) {
            ref.problem = QStringLiteral("the ffmpeg program decoded nothing of ") + source.file;
        } else {
            const long double last = source.variableRate ? lastFrameLength(ref.path) : (long double)rate.den / rate.num;
            ref.length = ref.starts.last() + last;
        }
        references.insert(QString::fromLatin1(source.file), ref);
    }
    return references;
}

} // namespace

std::int64_t timingMs(int frame)
{
    return std::int64_t(frame) * 40 + (std::int64_t(frame) * frame * 7) % 25;
}

const QVector<Source> &catalogue()
{
    static const QVector<Source> all = {
        {"h264_30.mp4", "30", {160, 90}, 1.0, x264()},
        {"h264_2997.mp4", "30000/1001", {160, 90}, 1.0, x264()},
        {"h264_23976.mp4", "24000/1001", {160, 90}, 1.0, x264()},
        {"h264_24.mp4", "24", {160, 90}, 1.0, x264()},
        {"h264_25.mp4", "25", {160, 90}, 1.0, x264()},
        {"h264_50.mp4", "50", {160, 90}, 1.0, x264()},
        {"h264_5994.mp4", "60000/1001", {160, 90}, 1.0, x264()},
        {"h264_60.mp4", "60", {160, 90}, 1.0, x264()},
        // WebM keeps milliseconds: the frames of a steady rate are stored up to half a one off.
        {"vp8_30.webm", "30", {160, 90}, 1.0, vp8()},
        {"vp8_2997.webm", "30000/1001", {160, 90}, 1.0, vp8()},
        // Phone footage: frames of 16 ms to 64 ms, in a container that says 30 frames a second.
        {"vfr.mkv", "30", {160, 90}, 1.0, x264(), 0, nullptr, nullptr, true},
        // Streams that begin after 0: an MP4 cut with an offset (its header counts the offset into
        // its length), a transport stream at 1.4 s, a camera's MPEG-2 program stream at 0.54 s with
        // pixels wider than high (a 4:3 picture of 176 x 144), a picture 0.5 s after its sound.
        {"late.mp4", "30", {160, 90}, 1.0, x264() + QStringList{"-output_ts_offset", "1.4"}},
        {"late.ts", "30", {160, 90}, 1.0, x264()},
        {"camera.mpg",
         "25",
         {176, 144},
         1.0,
         {"-c:v", "mpeg2video", "-q:v", "3", "-g", "12", "-threads", "1", "-f", "mpeg"},
         0,
         nullptr,
         "4:3"},
        {"latepicture.mkv", "30", {160, 90}, 1.0, x264(), 0, nullptr, nullptr, false, 0.5},
        // Display rotations: the phone's quarter turn clockwise (tag 270), the other quarter, a half.
        {"turned270.mp4", "30", {160, 90}, 1.0, x264(), 270},
        {"turned90.mp4", "30", {160, 90}, 1.0, x264(), 90},
        {"turned180.mp4", "30", {160, 90}, 1.0, x264(), 180},
        // 4:3 pixels: 160 x 120 stored shows 213 x 120, a 16:9 picture.
        {"wide_pixels.mp4", "30", {160, 120}, 1.0, x264(), 0, "4/3"},
        {"flash_and_beep.mp4", "30", {160, 90}, 2.0, x264(), 0, nullptr, nullptr, false, 0.0, true},
        // What browsers, phones and download sites write: VP9 with Opus, in WebM and in Matroska.
        withSound({"vp9_opus.webm", "30", {160, 90}, 1.0, vp9()}, opus()),
        withSound({"vp9_opus.mkv", "30", {160, 90}, 1.0, vp9()}, opus()),
        withSound({"flash_and_beep_vp9.webm", "30", {160, 90}, 2.0, vp9(), 0, nullptr, nullptr, false, 0.0, true},
                  opus()),
        withSound({"flash_and_beep_vp9.mkv", "30", {160, 90}, 2.0, vp9(), 0, nullptr, nullptr, false, 0.0, true},
                  opus()),
        // A camera's program stream long enough to be sought in: 4 s, its picture from 0.54 s and its
        // MPEG audio 10 ms before (the encoder's delay), a key frame every 12 frames, B-frames, no index.
        withSound({"program_stream.mpg", "25", {176, 144}, 4.0, programStream()}, {"-c:a", "mp2", "-b:a", "128k"}),
        // A DVD's program stream (VOB) at its own size: its binary search for a time lands a group of
        // pictures late.
        withSound({"dvd.vob", "25", {720, 576}, 2.0, dvd()}, {"-c:a", "ac3", "-b:a", "192k"}),
    };
    return all;
}

const Source &source(const QString &file)
{
    for (const Source &candidate : catalogue()) {
        if (file == QLatin1String(candidate.file))
            return candidate;
    }
    static const Source none{};
    return none;
}

const Reference &reference(const QString &folder, const QString &file)
{
    static QHash<QString, QHash<QString, Reference>> made;
    if (!made.contains(folder)) {
        if (writeAll(folder)) {
            made.insert(folder, decodeAll(folder));
        } else {
            Reference failed;
            failed.problem = QStringLiteral("the ffmpeg program could not write the sources");
            QHash<QString, Reference> none;
            for (const Source &source : catalogue())
                none.insert(QString::fromLatin1(source.file), failed);
            made.insert(folder, none);
        }
    }
    static const Reference unknown{QString(), QSize(), {}, 0.0L, {}, {}, QStringLiteral("no such source")};
    const auto found = made[folder].constFind(file);
    return found == made[folder].constEnd() ? unknown : *found;
}

int expectedNumber(const Reference &ref, long double mediaTime, bool reversed)
{
    constexpr long double Hair = 1e-9L; // far below any frame and far above the arithmetic's error
    int found = 0;
    for (int k = 0; k < ref.starts.size(); ++k) {
        const bool started = reversed ? ref.starts[k] < mediaTime - Hair : ref.starts[k] <= mediaTime + Hair;
        if (started)
            found = k;
    }
    return found;
}

QVector<QImage> decodedFrames(const QString &path, const QSize &size, QVector<std::int16_t> *sound)
{
    const QString pictures = path + QStringLiteral(".decoded.rgb");
    const QString samples = path + QStringLiteral(".decoded.pcm");
    QStringList arguments{"-threads",    "1",  "-i",       path,       "-map",  "0:v:0", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", pictures};
    if (sound)
        arguments << "-map"
                  << "0:a:0"
                  << "-ac"
                  << "1"
                  << "-ar"
                  << "48000"
                  << "-f"
                  << "s16le" << samples;
    if (!kvtest::runFfmpeg(arguments))
        return {};
    if (sound)
        *sound = samplesOf(readAll(samples));
    return framesOf(readAll(pictures), size);
}

double firstFrameTime(const QString &path, const char *stream)
{
    const QJsonArray frames =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-select_streams", stream, "-show_frames", "-read_intervals",
                                                           "%+#1", "-show_entries", "frame=pts_time"}))
            .object()
            .value("frames")
            .toArray();
    return frames.isEmpty() ? 0.0 : frames.first().toObject().value("pts_time").toString().toDouble();
}

bool isFlash(const QImage &frame)
{
    for (const QPointF &at : {QPointF(0.5, 0.5), QPointF(0.25, 0.9), QPointF(0.75, 0.9)}) {
        if (qGray(frame.pixel(int(at.x() * frame.width()), int(at.y() * frame.height()))) < 200)
            return false;
    }
    return true;
}

int beepStart(const QVector<std::int16_t> &sound)
{
    for (int i = 0; i < sound.size(); ++i) {
        if (std::abs(int(sound[i])) > 8000)
            return i;
    }
    return -1;
}

int readNumber(const QImage &image, const QRectF &area)
{
    if (image.isNull() || area.isEmpty())
        return -1;
    const QRgb red = averaged(image, area.x() + area.width() * 0.25, area.y() + area.height() * 5.0 / 6.0);
    const QRgb green = averaged(image, area.x() + area.width() * 0.75, area.y() + area.height() * 5.0 / 6.0);
    if (!(qRed(red) > 150 && qGreen(red) < 110) || !(qGreen(green) > 140 && qRed(green) < 110))
        return -1;
    int number = 0;
    for (int bit = 0; bit < Bits; ++bit) {
        const double x = area.x() + (bit % Columns + 0.5) * area.width() / Columns;
        const double y = area.y() + (bit / Columns + 0.5) * area.height() / (CellRows + 1);
        const int level = luma(averaged(image, x, y));
        if (level > 160)
            number |= 1 << bit;
        else if (level > 110 || level < 30)
            return -1;
    }
    return number;
}

QRectF placedArea(const QSize &shown, const QSize &frame)
{
    const double scale = std::min(double(frame.width()) / shown.width(), double(frame.height()) / shown.height());
    const QSizeF fitted(shown.width() * scale, shown.height() * scale);
    return QRectF(QPointF((frame.width() - fitted.width()) / 2.0, (frame.height() - fitted.height()) / 2.0), fitted);
}

QRectF drawnExtent(const QImage &image, const QRectF &area)
{
    const int row = std::clamp(int(area.y() + area.height() * 5.0 / 6.0), 0, image.height() - 1);
    const int column = std::clamp(int(area.x() + area.width() * 0.25), 0, image.width() - 1);
    int left = 0;
    while (left < image.width() - 1 && !lit(image.pixel(left, row)))
        ++left;
    int right = image.width() - 1;
    while (right > left && !lit(image.pixel(right, row)))
        --right;
    int top = 0;
    while (top < image.height() - 1 && !lit(image.pixel(column, top)))
        ++top;
    int bottom = image.height() - 1;
    while (bottom > top && !lit(image.pixel(column, bottom)))
        --bottom;
    return QRectF(left, top, right + 1 - left, bottom + 1 - top);
}

} // namespace numbered
