/*
 * Builds media files that declare more than they hold, or whose parts contradict each other. The
 * PNG and Y4M writers make theirs from nothing, while the MP4 and WebP functions find a box or
 * chunk by its four-letter name in a healthy file and cut or overwrite bytes at fixed distances
 * from it. Those functions work on copies and return an empty array when the name is absent or the
 * data too short.
 */
#include "tests/support/hostilefiles.h"

#include <QFile>
#include <QtEndian>

#include <sys/resource.h>
#include <vector>
#include <zlib.h>

namespace kvtest {

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A PNG chunk: length, type, data, CRC of type and data.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    // The CRC starts from zlib's own initial value. The length field written below counts the data
    // alone, without the type.
    const quint32 crc =
        quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc);
}

// Deflates what the stream has been given so far into IDAT chunks written to the file.
bool flushDeflate(z_stream &stream, QFile &file, int flush)
{
    std::vector<unsigned char> out(1 << 16);
    // A completely filled buffer may mean that more output is waiting, so the loop runs until
    // deflate leaves room. If the output ended exactly at the buffer's end, the extra pass
    // produces nothing and writes no chunk.
    do {
        stream.next_out = out.data();
        stream.avail_out = uInt(out.size());
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        const int produced = int(out.size() - stream.avail_out);
        if (produced > 0 &&
            file.write(pngChunk("IDAT", QByteArray(reinterpret_cast<const char *>(out.data()), produced))) < 0)
            return false;
    } while (stream.avail_out == 0);
    return true;
}

// A box begins with a 4-byte size before its name, so a name found at 36 gives 32. The search
// takes the first match of the bytes and does not walk the boxes.
int boxStart(const QByteArray &mp4, const char *type)
{
    const int at = mp4.indexOf(type);
    return at >= 4 ? at - 4 : -1;
}

} // namespace

bool writeBlackPng(const QString &path, int width, int height)
{
    QFile file(path);
    if (width <= 0 || height <= 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Width, height, bit depth 1, colour type 0 (grey), deflate, adaptive filters, no interlace.
    const QByteArray header =
        bigEndian32(quint32(width)) + bigEndian32(quint32(height)) + QByteArray("\x01\x00\x00\x00\x00", 5);
    if (file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)) < 0)
        return false;

    // The zeroed structure leaves the allocator fields null, which makes zlib use its default
    // allocator.
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return false;
    // Each row: filter byte 0 and width bits of black.
    std::vector<unsigned char> row(1 + (size_t(width) + 7) / 8, 0);
    // One row serves for the whole picture, as all rows are equal. At width 10 it has 3 bytes: the
    // filter byte and (10 + 7) / 8 = 2 bytes of pixels.
    bool written = true;
    for (int y = 0; y < height && written; ++y) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        written = flushDeflate(stream, file, Z_NO_FLUSH);
    }
    // Z_FINISH brings out what deflate still holds back. The stream is ended below even after a
    // failed write, so its memory is freed.
    written = written && flushDeflate(stream, file, Z_FINISH);
    deflateEnd(&stream);
    return written && file.write(pngChunk("IEND", QByteArray())) >= 0;
}

bool writeDeclaredY4m(const QString &path, int width, int height)
{
    const QByteArray header = QByteArray("YUV4MPEG2 W") + QByteArray::number(width) + " H" +
                              QByteArray::number(height) + " F25:1 Ip A1:1 C420jpeg\n";
    // The 4096 bytes stay the same whatever size is declared: a 64 x 64 frame in 4:2:0 would
    // already need 6144.
    return writeWholeFile(path, header + "FRAME\n" + QByteArray(4096, '\x80'));
}

QByteArray mp4WithoutFrames(const QByteArray &mp4)
{
    const int mdat = boxStart(mp4, "mdat");
    // The 8 bytes kept are the box's size and name, and the size still counts the frames that were
    // cut off.
    return mdat < 0 ? QByteArray() : mp4.left(mdat + 8);
}

QByteArray mp4HeaderOverBody(const QByteArray &mp4, const QByteArray &otherFile)
{
    const QByteArray header = mp4WithoutFrames(mp4);
    if (header.isEmpty() || otherFile.isEmpty())
        return QByteArray();
    QByteArray body;
    // An empty file would never fill the space, hence the check above. With an MP4 of 1000 bytes,
    // a header of 200 and another file of 300, the body grows to 900 and is cut to 800, so the
    // total length stays that of the source.
    while (header.size() + body.size() < mp4.size())
        body += otherFile;
    return header + body.left(mp4.size() - header.size());
}

QByteArray mp4WithBrokenAvcC(const QByteArray &mp4)
{
    // "avcC", version, profile, compatibility, level, NAL length size, SPS count, SPS length, SPS.
    const int avcC = mp4.indexOf("avcC");
    if (avcC < 0 || avcC + 12 > mp4.size())
        return QByteArray();
    // The length is big-endian: bytes 0x00 0x19 give 25. The casts keep bytes above 0x7f from
    // turning negative.
    const int spsLength = (quint8(mp4.at(avcC + 10)) << 8) | quint8(mp4.at(avcC + 11));
    const int sps = avcC + 12;
    if (spsLength < 2 || sps + spsLength > mp4.size())
        return QByteArray();
    QByteArray broken = mp4;
    // Bytes are replaced in place, so no box size or offset in the file changes.
    for (int i = sps + 1; i < sps + spsLength; ++i)
        broken[i] = '\xff';
    return broken;
}

QByteArray webpWithCanvas(const QByteArray &webp, int width, int height)
{
    // "VP8X", chunk size (4), flags (4), canvas width - 1 and height - 1 (3 bytes each, little-endian).
    const int vp8x = webp.indexOf("VP8X");
    if (vp8x < 0 || vp8x + 18 > webp.size() || width < 1 || height < 1)
        return QByteArray();
    QByteArray changed = webp;
    // The sizes are stored less one, lowest byte first: 1920 becomes 1919, or 7f 07 00. Only the
    // low 24 bits are kept.
    for (int i = 0; i < 3; ++i) {
        changed[vp8x + 12 + i] = char(((width - 1) >> (8 * i)) & 0xff);
        changed[vp8x + 15 + i] = char(((height - 1) >> (8 * i)) & 0xff);
    }
    return changed;
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

long peakMemoryKb()
{
    rusage usage{};
    // Linux reports this value in kilobytes. It is a high-water mark that does not fall when
    // memory is freed, so a caller compares readings from before and after.
    getrusage(RUSAGE_SELF, &usage);
    return long(usage.ru_maxrss);
}

bool writeWholeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace kvtest
