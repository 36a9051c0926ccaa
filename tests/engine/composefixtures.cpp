/*
 * Builds inputs for frame composition tests and measures the pictures that come back. Clips are
 * made straight from a library item and a property hash, while media files come either from the
 * ffmpeg program or from a small GIF encoder that writes its bytes here. On the output side a
 * render target is read back, turned upright and reduced to mean colours, which are then compared
 * by channel distance. The functions keep no state between calls, so a test can use them in
 * whatever order it needs.
 */
#include "tests/engine/composefixtures.h"

#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gputexture.h"
#include "render/rendertarget.h"
#include "tests/support/mediafiles.h"

#include <QFile>

#include <cstdlib>

namespace kvtest {

// Values from the caller win over the defaults filled in here, except ClipPos, which is
// overwritten with position. A video clip gets zero trims and speed 1.0 by default but no
// ClipDuration; the other types get ClipDuration and none of those three.
DocClipPtr composeClip(Enums::ClipType type, const QString &path, Time position, Time duration,
                       const QHash<QString, QVariant> &properties, const QHash<QString, QVariant> &mediaFacts)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QStringLiteral("{00000000-0000-0000-0000-0000000000aa}");
    if (!path.isEmpty())
        item.file = QFileInfo(path);
    item.properties = mediaFacts;
    // Without a stated media duration the media is taken to be as long as the clip, so an
    // untrimmed clip at normal speed covers all of it.
    if (!item.properties.contains(PropertyKeys::Duration))
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(duration));
    DocClip::PropertyHash values = properties;
    values.insert(PropertyKeys::ClipPos, QVariant::fromValue(position));
    if (!values.contains(PropertyKeys::ClipDuration) && type != Enums::VideoClip)
        values.insert(PropertyKeys::ClipDuration, QVariant::fromValue(duration));
    if (type == Enums::VideoClip) {
        if (!values.contains(PropertyKeys::LeftTrimSize))
            values.insert(PropertyKeys::LeftTrimSize, QVariant::fromValue(Time()));
        if (!values.contains(PropertyKeys::RightTrimSize))
            values.insert(PropertyKeys::RightTrimSize, QVariant::fromValue(Time()));
        if (!values.contains(PropertyKeys::Speed))
            values.insert(PropertyKeys::Speed, 1.0);
    }
    return DocClipPtr::create(type, QStringLiteral("{00000000-0000-0000-0000-0000000000f1}"), item, position, duration,
                              QString(), values);
}

bool makeVideo(const QString &path, const QString &source, const QString &filter, int width, int height)
{
    // The first option of a lavfi source follows "=", later ones ":". So "testsrc2" becomes
    // "testsrc2=size=320x180:...", and "color=c=red" becomes "color=c=red:size=320x180:...".
    const QChar separator = source.contains(QLatin1Char('=')) ? QLatin1Char(':') : QLatin1Char('=');
    QString input = source + separator + QStringLiteral("size=%1x%2:rate=10:duration=2").arg(width).arg(height);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), input};
    if (!filter.isEmpty())
        arguments << QStringLiteral("-vf") << filter;
    // At 10 frames a second, "-g 5" puts keyframes at most half a second apart, so seeks into the
    // clip have one close by. The yuv420p format needs an even width and height.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-g") << QStringLiteral("5") << path;
    return runFfmpeg(arguments);
}

QImage uprightPicture(rendertarget *target)
{
    if (!target || !target->texture())
        return QImage();
    QImage image(target->width(), target->height(), QImage::Format_ARGB32_Premultiplied);
    // Rows are written straight into the image, so the stride passed must be the image's own. A
    // failed read gives a null image, as a missing target or texture does.
    if (FAILED(target->texture()->readPixels(image.rect(), image.bits(), int(image.bytesPerLine()))))
        return QImage();
    image = image.mirrored(false, true);
    // With KV_DUMP_LAYERS naming a folder, each picture is also saved there. The name holds the
    // target's address, so a later picture of the same target replaces the earlier one.
    if (!qEnvironmentVariableIsEmpty("KV_DUMP_LAYERS"))
        image.save(QString::fromLocal8Bit(qgetenv("KV_DUMP_LAYERS")) +
                   QStringLiteral("/layer-%1.png").arg(quintptr(target)));
    return image;
}

QRgb meanColor(const QImage &image, const QRect &rect)
{
    qint64 sums[4] = {};
    qint64 count = 0;
    // Parts of the rectangle outside the picture are left out of the mean. QRect's bottom() and
    // right() are inclusive, hence "<=" in the loops; an empty intersection runs neither loop, and
    // the result is 0, transparent black.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sums[0] += qRed(pixel);
            sums[1] += qGreen(pixel);
            sums[2] += qBlue(pixel);
            sums[3] += qAlpha(pixel);
            ++count;
        }
    }
    if (!count)
        return 0;
    // Integer division rounds down: channel values 10 and 11 average to 10.
    return qRgba(int(sums[0] / count), int(sums[1] / count), int(sums[2] / count), int(sums[3] / count));
}

int colorDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace kvtest

namespace kvtest {

namespace {

void appendLittleEndian16(QByteArray &bytes, int value)
{
    // 300 (0x012C) is stored as 0x2C, 0x01. Bits above the lower 16 are dropped.
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}

// LZW data of a frame of one colour index with 3-bit codes only: a clear code before every two
// literals keeps the decoder's table from growing into 4-bit codes.
QByteArray uniformLzw(int colorIndex, int pixelCount)
{
    // With a minimum code size of 2, codes 0 to 3 are the palette colours, so colorIndex must stay
    // in that range; 4 and 5 are the next two codes by the format's rule.
    constexpr int Clear = 4;
    constexpr int End = 5;
    QVector<int> codes;
    for (int pixel = 0; pixel < pixelCount; ++pixel) {
        if (pixel % 2 == 0)
            codes << Clear;
        codes << colorIndex;
    }
    codes << End;
    QByteArray packed;
    quint32 buffer = 0;
    int bits = 0;
    // Codes are packed from the lowest bit up. For colour 1 the codes 4, 1, 1 give 4 + 8 + 64 =
    // 0x4C as the first byte, with one bit carried over. An 8x8 frame has 32 clears, 64 literals
    // and the end code: 291 bits, so 37 bytes.
    for (int code : codes) {
        buffer |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            packed.append(char(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        packed.append(char(buffer & 0xff));
    QByteArray blocks;
    blocks.append(char(2)); // minimum code size
    // A sub-block's length is a single byte, so the data is cut at 255 bytes; the zero length
    // after the loop ends the list.
    for (int offset = 0; offset < packed.size(); offset += 255) {
        const QByteArray chunk = packed.mid(offset, 255);
        blocks.append(char(chunk.size()));
        blocks.append(chunk);
    }
    blocks.append(char(0));
    return blocks;
}

} // namespace

bool writeGif(const QString &path, const QVector<int> &colors, const QVector<int> &delaysCs)
{
    constexpr int Side = 8;
    QByteArray gif("GIF89a");
    appendLittleEndian16(gif, Side);
    appendLittleEndian16(gif, Side);
    gif.append(char(0xF1)); // global table of 4 colours
    gif.append(char(0));
    gif.append(char(0));
    const unsigned char palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    gif.append(reinterpret_cast<const char *>(palette), sizeof palette);
    // The length is given because the literal contains zero bytes, at which a plain append would
    // stop. The loop count of 0 in it means repeat forever.
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < colors.size(); ++i) {
        gif.append("\x21\xF9\x04\x00", 4);
        // value() gives a delay of 0 for a frame beyond the end of delaysCs, so a shorter list is
        // allowed.
        appendLittleEndian16(gif, delaysCs.value(i));
        gif.append(char(0));
        gif.append(char(0));
        gif.append(char(0x2C));
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, 0);
        appendLittleEndian16(gif, Side);
        appendLittleEndian16(gif, Side);
        gif.append(char(0));
        gif.append(uniformLzw(colors.at(i), Side * Side));
    }
    gif.append(char(0x3B));
    QFile file(path);
    // A short write counts as failure, as does a file that cannot be opened.
    return file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

QImage quadrants(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // For an odd size the extra column or row goes to the right or bottom quadrants: a width of 5
    // splits into 2 and 3.
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            QRgb color = qRgb(255, 255, 0);
            if (y < halfHeight)
                color = x < halfWidth ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            else if (x < halfWidth)
                color = qRgb(0, 255, 0);
            image.setPixel(x, y, color);
        }
    }
    return image;
}

} // namespace kvtest
