// Photos whose EXIF orientation turns them (as phones write them) are shown upright, as picture
// viewers show them, in the preview, in an export and in their thumbnails. The photo is a picture
// of four coloured quadrants stored turned, with the orientation tag that turns it back: the EXIF
// meaning of the tag (3: half a turn, 6: a quarter clockwise, 8: a quarter counter-clockwise) and
// Qt's own reader with its automatic transformation both give the upright picture.

#include "document/document.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/photocache.h"
#include "engine/compose/rendercontext.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/propertykeys.h"
#include "render/rendertarget.h"
#include "tests/engine/composefixtures.h"
#include "tests/support/glcontext.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTransform>

#include <gtest/gtest.h>

namespace PK = PropertyKeys;

namespace {

const QSize Upright(320, 180);
const QSize PhotoFrameSize(320, 180);

struct OrientationCase
{
    const char *name;
    int tag;        // EXIF orientation
    int storedTurn; // degrees clockwise the upright picture is turned to be stored
};

// The APP1 segment of a big-endian EXIF block holding one entry: the orientation (tag 0x0112, one
// SHORT).
QByteArray exifOrientation(int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, count 1
    tiff += QByteArray(1, '\0') + char(orientation) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = body.size() + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

QString writePhoto(const QString &folder, const OrientationCase &c)
{
    const QImage upright = kvtest::quadrants(Upright);
    const QImage stored = upright.transformed(QTransform().rotate(c.storedTurn));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !stored.save(&buffer, "JPG", 95))
        return QString();
    // The orientation goes right after the start-of-image marker.
    jpeg.insert(2, exifOrientation(c.tag));
    const QString path = folder + QStringLiteral("/%1.jpg").arg(c.name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return QString();
    return path;
}

// The four quadrants' colours, read at their centres inside the area: top left, top right, bottom
// left, bottom right, as the viewer sees them.
QVector<QRgb> quadrantsOf(const QImage &image, const QRectF &area)
{
    QVector<QRgb> colours;
    for (const QPointF &at : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        const QRect cell(int(area.x() + area.width() * at.x()) - 2, int(area.y() + area.height() * at.y()) - 2, 5, 5);
        colours.append(kvtest::meanColor(image, cell));
    }
    return colours;
}

void expectUpright(const QImage &image, const QRectF &area)
{
    const QImage reference = kvtest::quadrants(Upright);
    const QVector<QRgb> expected = quadrantsOf(reference, QRectF(reference.rect()));
    const QVector<QRgb> shown = quadrantsOf(image, area);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(kvtest::colorDistance(shown[i], expected[i]), 40) << "quadrant " << i;
}

QImage layerOf(rendercontext &context, const DocClipPtr &clip)
{
    rendertarget *target = nullptr;
    if (FAILED(cliplayer::clipLayer(clip, Time(0), &context, &target)))
        return QImage();
    rendertargetptr owned(target);
    return kvtest::uprightPicture(target).convertToFormat(QImage::Format_RGB32);
}

const OrientationCase orientationCases[] = {
    {"half_turn", 3, 180},
    {"quarter_clockwise", 6, -90},
    {"quarter_counter_clockwise", 8, 90},
};

TEST(PhotoOrientation, IsShownUprightInThePreviewTheExportAndTheThumbnail)
{
    QTemporaryDir folder;
    rendercontext preview;
    ASSERT_EQ(preview.init(PhotoFrameSize, rendercontext::Play), S_OK);
    // The preview's photo cache, as the player core gives it.
    auto cache = std::make_shared<photocache>(10);
    cache->setMaxSize(QSize(900, 900));
    cache->setMirrorVertically(true);
    preview.setPhotoCache(cache);
    rendercontext exporting;
    ASSERT_EQ(exporting.init(PhotoFrameSize, rendercontext::Encoding), S_OK);
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    QThreadPool pool;
    ThumbGenerator generator(gl.device(), &pool);

    for (const OrientationCase &c : orientationCases) {
        SCOPED_TRACE(c.name);
        const QString path = writePhoto(folder.path(), c);
        ASSERT_FALSE(path.isEmpty());
        // The viewers' reading of the file: upright.
        QImageReader viewer(path);
        viewer.setAutoTransform(true);
        const QImage viewed = viewer.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(viewed.size(), Upright);
        expectUpright(viewed, QRectF(viewed.rect()));

        const DocClipPtr clip =
            kvtest::composeClip(Enums::PhotoClip, path, Time(0), Time(10000000), {{PK::BlurBackground, false}});
        const QRectF area(QPointF(0, 0), PhotoFrameSize);
        {
            SCOPED_TRACE("preview");
            expectUpright(layerOf(preview, clip), area);
        }
        {
            SCOPED_TRACE("export");
            expectUpright(layerOf(exporting, clip), area);
        }
        {
            SCOPED_TRACE("thumbnail");
            const QString uuid = QString::fromLatin1(c.name);
            generator.requestPhotoThumbnail(path, uuid, QSize(160, 90), Qt::KeepAspectRatio);
            ASSERT_TRUE(generator.waitUntilIdle(30000));
            const QImage thumbnail = generator.image(uuid).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(thumbnail.size(), QSize(160, 90));
            expectUpright(thumbnail, QRectF(thumbnail.rect()));
        }
    }
    pool.waitForDone();
}

} // namespace
