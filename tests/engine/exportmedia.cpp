/*
 * Makes repeatable pictures and sound for encoder tests and reads facts back from the written
 * files. The probing functions run ffprobe through kvtest::ffprobeJson and walk one part of its
 * JSON, so output that is not valid JSON ends as an empty result or zero. The box list and the VP8
 * quantiser come from the files' own bytes, the latter through a small entropy decoder run over
 * the packets libavformat delivers. FileSizeLimit changes a setting of the whole process while it
 * lives.
 */
#include "tests/engine/exportmedia.h"

#include "tests/support/mediafiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

#include <cmath>
#include <random>

extern "C" {
#include <libavformat/avformat.h>
}

namespace exporttest {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QImage movingPicture(int width, int height, int index)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The seed depends on the index alone, so the same index and size give the same pixels on each
    // call.
    std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
    std::uniform_int_distribution<int> noise(0, 63);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The halved ramp reaches at most 127 and the noise adds at most 63, so a channel
            // peaks at 190 and cannot spill into its neighbour when shifted.
            const int r = ((x + index * 4) & 255) / 2 + noise(random);
            const int g = ((y + index * 2) & 255) / 2 + noise(random);
            const int b = (((x ^ y) + index) & 255) / 2 + noise(random);
            row[x] = 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
        }
    }
    return image;
}

QVector<int16_t> stereoPcm(int64_t first, int samples)
{
    QVector<int16_t> pcm(samples * 2);
    // Seeded by the block's start: identical calls match, but the same stretch cut into other
    // blocks carries other noise.
    std::mt19937 random(static_cast<unsigned>(first) + 5u);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    for (int i = 0; i < samples; ++i) {
        // Time counts from sample 0 of the whole sound, not of this block, so the tone runs on
        // unbroken across consecutive blocks.
        const double t = double(first + i) / 48000.0;
        const int tone = int(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
        pcm[2 * i] = int16_t(tone + noise(random));
        pcm[2 * i + 1] = int16_t(-tone + noise(random));
    }
    return pcm;
}

QJsonArray probeStreams(const QString &path)
{
    const QByteArray json = kvtest::ffprobeJson(path, {"-count_frames", "-show_streams"});
    return QJsonDocument::fromJson(json).object().value("streams").toArray();
}

QJsonObject probeFormat(const QString &path)
{
    const QByteArray json = kvtest::ffprobeJson(path, {"-show_format"});
    return QJsonDocument::fromJson(json).object().value("format").toObject();
}

QVector<int64_t> framePts(const QString &path, const QString &kind)
{
    const QString selector = kind == QLatin1String("video") ? "v:0" : "a:0";
    const QByteArray json = kvtest::ffprobeJson(
        path, {"-select_streams", selector, "-show_entries", "frame=best_effort_timestamp", "-show_frames"});
    QVector<int64_t> pts;
    // A frame without the field gives 0 instead of being dropped, so the list stays as long as the
    // number of frames.
    for (const QJsonValue &frame : QJsonDocument::fromJson(json).object().value("frames").toArray())
        pts.append(frame.toObject().value("best_effort_timestamp").toVariant().toLongLong());
    return pts;
}

QVector<int64_t> packetPts(const QString &path, const QString &kind)
{
    const QString selector = kind == QLatin1String("video") ? "v:0" : "a:0";
    const QByteArray json =
        kvtest::ffprobeJson(path, {"-select_streams", selector, "-show_entries", "packet=pts", "-show_packets"});
    QVector<int64_t> pts;
    for (const QJsonValue &packet : QJsonDocument::fromJson(json).object().value("packets").toArray())
        pts.append(packet.toObject().value("pts").toVariant().toLongLong());
    return pts;
}

int64_t decodedAudioSamples(const QString &path)
{
    const QByteArray json =
        kvtest::ffprobeJson(path, {"-select_streams", "a:0", "-show_entries", "frame=nb_samples", "-show_frames"});
    int64_t total = 0;
    for (const QJsonValue &frame : QJsonDocument::fromJson(json).object().value("frames").toArray())
        total += frame.toObject().value("nb_samples").toInt();
    return total;
}

bool decodesCleanly(const QString &path)
{
    QProcess process;
    process.start("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
    if (!process.waitForFinished(60000))
        return false;
    // ffmpeg can report decoding errors and still exit with 0, so an empty standard error is
    // required as well.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           process.readAllStandardError().trimmed().isEmpty();
}

QStringList topLevelBoxes(const QString &path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray data = file.readAll();
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
        quint64 size = quint64(p[0]) << 24 | quint64(p[1]) << 16 | quint64(p[2]) << 8 | p[3];
        boxes.append(QString::fromLatin1(data.mid(at + 4, 4)));
        // Size 1 means that the real size is the 64-bit number behind the type.
        if (size == 1 && at + 16 <= data.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | p[i];
        }
        // Size 0 (a box reaching to the end of the file) would keep the loop in place for ever.
        // The type is already appended, so such a last box is still listed.
        if (size < 8)
            break;
        at += qint64(size);
    }
    return boxes;
}

namespace {

// The boolean entropy decoder of VP8 frame headers, enough to read the fixed-probability fields
// in front of the quantiser indices.
class BoolDecoder
{
public:
    BoolDecoder(const uint8_t *data, size_t size)
        : m_data(data)
        , m_end(data + size)
    {
        m_value = (next() << 8) | next();
    }

    // Splits the range by the probability of a 0; the side the value falls on is the bit. At
    // first, with range 255 and probability 128, split is 1 + (254 * 128 >> 8) = 128: a value from
    // 0x8000 up gives 1 and range 127, which one shift doubles to 254; a lower value gives 0 and
    // range 128, with no shift.
    int bit(int probability = 128)
    {
        const unsigned split = 1 + (((m_range - 1) * unsigned(probability)) >> 8);
        const unsigned bigSplit = split << 8;
        int result;
        if (m_value >= bigSplit) {
            result = 1;
            m_range -= split;
            m_value -= bigSplit;
        } else {
            result = 0;
            m_range = split;
        }
        while (m_range < 128) {
            m_value <<= 1;
            m_range <<= 1;
            // Eight shifts have emptied the low byte of the window, which makes room for the next
            // data byte.
            if (++m_bitCount == 8) {
                m_bitCount = 0;
                m_value |= next();
            }
        }
        return result;
    }

    int literal(int bits)
    {
        int value = 0;
        while (bits-- > 0)
            value = (value << 1) | bit();
        return value;
    }

    void skipSigned(int bits)
    {
        if (bit()) {
            literal(bits);
            bit();
        }
    }

private:
    unsigned next() { return m_data < m_end ? *m_data++ : 0; }

    const uint8_t *m_data;
    const uint8_t *m_end;
    unsigned m_value = 0;
    unsigned m_range = 255;
    int m_bitCount = 0;
};

// The fields in front are read although their values are dropped, because each decoded bit moves
// the decoder's state. Gives -1 when nothing follows the uncompressed part, which is 3 bytes long,
// or 10 in a key frame.
int vp8QuantiserIndex(const uint8_t *data, size_t size)
{
    if (size < 3)
        return -1;
    const bool keyFrame = !(data[0] & 1);
    size_t header = 3;
    if (keyFrame)
        header += 7; // start code and dimensions
    if (size <= header)
        return -1;
    BoolDecoder decoder(data + header, size - header);
    if (keyFrame) {
        decoder.literal(1); // colour space
        decoder.literal(1); // clamping
    }
    if (decoder.bit()) { // segmentation
        // Kept for later: the flag comes before the segment data, the map's probabilities after
        // it.
        const bool updateMap = decoder.bit();
        if (decoder.bit()) { // segment feature data
            decoder.bit();   // absolute or delta
            for (int i = 0; i < 4; ++i)
                decoder.skipSigned(7);
            for (int i = 0; i < 4; ++i)
                decoder.skipSigned(6);
        }
        if (updateMap) {
            for (int i = 0; i < 3; ++i) {
                if (decoder.bit())
                    decoder.literal(8);
            }
        }
    }
    decoder.literal(1);                   // filter type
    decoder.literal(6);                   // loop filter level
    decoder.literal(3);                   // sharpness
    // The short circuit matters: the second flag is in the stream only when the first is 1.
    if (decoder.bit() && decoder.bit()) { // loop filter deltas, updated
        for (int i = 0; i < 8; ++i)
            decoder.skipSigned(6);
    }
    decoder.literal(2); // token partitions
    return decoder.literal(7);
}

} // namespace

QVector<int> vp8QuantiserIndices(const QString &path)
{
    QVector<int> indices;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return indices;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *packet = av_packet_alloc();
    while (stream >= 0 && av_read_frame(format, packet) >= 0) {
        // A packet too short to read adds -1, so list positions still match the video packets.
        if (packet->stream_index == stream)
            indices.append(vp8QuantiserIndex(packet->data, size_t(packet->size)));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return indices;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_old);
    // Copying the old values keeps the hard limit. Only the soft one changes, and a process
    // without privileges may raise that again, as the destructor does.
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
}

} // namespace exporttest
