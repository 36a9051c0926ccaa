// Pictures put in a pixmap's form away from the GUI thread: the same format and pixels that
// QPixmap::fromImage gives the picture as it came, and a pixmap made of the result without a copy.

#include "widgets/pixmapimageform.h"

#include <QPixmap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace pixmapimageformtest {

// Every pixel drawn from the seeded generator; `alpha` decides each pixel's opacity.
QImage noise(QImage::Format format, quint32 seed, const std::function<int(int, int)> &alpha)
{
    QRandomGenerator random(seed);
    QImage argb(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const quint32 rgb = random.generate();
            // The colour is set unpremultiplied and `alpha` replaces the generator's own top byte,
            // so premultiplying or dropping the alpha is left to the conversion at the end. One
            // seed gives the same picture again, which the last check of the test uses.
            argb.setPixel(x, y, qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha(x, y)));
        }
    }
    return argb.convertToFormat(format);
}

bool samePixels(const QImage &a, const QImage &b)
{
    if (a.format() != b.format() || a.size() != b.size())
        return false;
    // Rows are compared without their padding, whose bytes may differ between equal pictures: at
    // 16 bits, 37 pixels fill 74 bytes of a 76-byte row.
    const int bytes = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(bytes)) != 0)
            return false;
    }
    return true;
}

TEST(PixmapImageForm, GivesEachPictureTheFormatAndPixelsOfItsPixmapAndIsWrappedWithoutACopy)
{
    const auto opaque = [](int, int) { return 255; };
    const auto holes = [](int x, int y) { return (x * 7 + y * 3) % 11 == 0 ? 0 : 255; };
    const auto halves = [](int x, int) { return x % 2 ? 128 : 255; };
    // Tied to the 37 by 23 size of noise(): alpha 254 in the very last pixel catches a search for
    // transparency that stops early or takes nearly opaque for opaque.
    const auto lastPixelClear = [](int x, int y) { return x == 36 && y == 22 ? 254 : 255; };
    struct Case
    {
        const char *name;
        QImage image;
    };
    const Case cases[] = {
        {"a video frame: premultiplied, every pixel opaque", noise(QImage::Format_ARGB32_Premultiplied, 1, opaque)},
        {"a JPEG photo: opaque 32-bit", noise(QImage::Format_RGB32, 2, opaque)},
        {"24-bit", noise(QImage::Format_RGB888, 3, opaque)},
        {"grey", noise(QImage::Format_Grayscale8, 4, opaque)},
        {"with alpha, every pixel opaque", noise(QImage::Format_ARGB32, 5, opaque)},
        {"with holes", noise(QImage::Format_ARGB32, 6, holes)},
        {"premultiplied, half transparent", noise(QImage::Format_ARGB32_Premultiplied, 7, halves)},
        {"only the last pixel not opaque", noise(QImage::Format_ARGB32, 8, lastPixelClear)},
        {"byte-ordered with alpha, with holes", noise(QImage::Format_RGBA8888, 9, holes)},
        {"byte-ordered with alpha, opaque", noise(QImage::Format_RGBA8888, 10, opaque)},
        {"16-bit", noise(QImage::Format_RGB16, 11, opaque)},
    };
    const PixmapImageForm form = PixmapImageForm::current();
    for (const Case &c : cases) {
        // The expected format is taken from the platform's own conversion, not written down here,
        // because it depends on the platform in use.
        const QImage reference = QPixmap::fromImage(c.image).toImage();
        QImage converted = form.convert(c.image);
        EXPECT_EQ(converted.format(), reference.format()) << c.name;
        EXPECT_TRUE(samePixels(converted, reference)) << c.name;

        // Read before the move empties the image, and through constBits(), since bits() may detach
        // and give another address.
        const uchar *const bits = converted.constBits();
        const QPixmap pixmap = form.wrap(std::move(converted));
        // Equal addresses show that neither the wrapping nor toImage() copied; equal pixels alone
        // would not.
        EXPECT_EQ(pixmap.toImage().constBits(), bits) << c.name << ": the pixmap holds the converted pixels";
        EXPECT_TRUE(samePixels(pixmap.toImage(), reference)) << c.name;
    }
    // The picture given is left as it was.
    const QImage kept = noise(QImage::Format_ARGB32_Premultiplied, 1, opaque);
    // A deep copy: a plain assignment would share the pixels, and a write into the shared memory
    // would change both sides of the comparison.
    const QImage copy = kept.copy();
    form.convert(kept);
    EXPECT_TRUE(samePixels(kept, copy));
}

} // namespace pixmapimageformtest
