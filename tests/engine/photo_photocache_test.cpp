// The preview's photo cache on pictures the test writes: one decode per file shared by its clips,
// the least recently used clips leave, coarse cuts and sharp loads agree (orientation included),
// and background loads are ignored, repeated and ended as the preview expects.

#include "engine/compose/photocache.h"
#include "storage/imageloading.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTransform>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const QColor Colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// 80 x 40, one colour per quadrant: red, green above; blue, yellow below.
QImage photoQuadrants()
{
    QImage image(80, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 4; ++i)
        painter.fillRect((i % 2) * 40, (i / 2) * 20, 40, 20, Colours[i]);
    return image;
}

// JPEG bytes with an Exif orientation (6: show turned 90 clockwise, 8: 270).
QByteArray jpegWithOrientation(const QImage &image, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    const QByteArray tiff =
        QByteArray("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) + char(orientation) + QByteArray(6, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The colour nearest to a pixel among the four, so that JPEG's small errors do not matter.
int colourIndex(const QImage &image, double x, double y)
{
    const QColor c = image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        const int d = std::abs(c.red() - Colours[i].red()) + std::abs(c.green() - Colours[i].green()) +
                      std::abs(c.blue() - Colours[i].blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The colours at the centres of the four quarters of a picture, left to right, top to bottom.
std::array<int, 4> layout(const QImage &image)
{
    return {colourIndex(image, 0.25, 0.25), colourIndex(image, 0.75, 0.25), colourIndex(image, 0.25, 0.75),
            colourIndex(image, 0.75, 0.75)};
}

class PhotoCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(photoQuadrants().save(path("a.png")));
        ASSERT_TRUE(photoQuadrants().save(path("b.png")));
    }
    QString path(const QString &name) const { return m_dir.path() + "/" + name; }
    void write(const QString &name, const QByteArray &data)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir m_dir;
    const QRectF m_whole{0, 0, 1, 1};
};

TEST_F(PhotoCache, SharesOneDecodePerFileAndKeepsTheRecentClips)
{
    photocache cache(3);
    cache.setMaxSize(QSize(40, 40));
    EXPECT_FALSE(cache.image("a1", path("a.png"), m_whole, false).isNull());
    EXPECT_FALSE(cache.image("a2", path("a.png"), QRectF(0, 0, 0.5, 0.5), false).isNull());
    EXPECT_EQ(cache.sourceCount(), 1);
    // A third clip fills the capacity: the least recently used leaves, its file stays for a2.
    cache.image("a1", path("a.png"), m_whole, false);
    EXPECT_FALSE(cache.image("b1", path("b.png"), m_whole, false).isNull());
    EXPECT_EQ(cache.clipCount(), 2);
    int rotation = -1;
    EXPECT_TRUE(cache.sourceImage("a2", &rotation).isNull());
    EXPECT_EQ(rotation, -1);
    EXPECT_EQ(cache.sourceImage("a1", &rotation).size(), QSize(40, 20));
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(cache.sourceCount(), 2);
    // The next one pushes a1 out, and with it the last use of a.png.
    cache.image("b2", path("b.png"), m_whole, false);
    EXPECT_EQ(cache.clipCount(), 2);
    EXPECT_EQ(cache.sourceCount(), 1);
    // An unreadable file is stored nowhere.
    EXPECT_TRUE(cache.image("x", path("missing.png"), m_whole, false).isNull());
    EXPECT_EQ(cache.clipCount(), 2);
}

TEST_F(PhotoCache, CoarseCutsAndSharpLoadsAgreeInEveryOrientation)
{
    write("turned90.jpg", jpegWithOrientation(photoQuadrants(), 6));
    write("turned270.jpg", jpegWithOrientation(photoQuadrants(), 8));
    struct Case
    {
        QString file;
        bool mirror;
        QRectF crop;
        int rotation;
    };
    const Case cases[] = {
        {"a.png", true, QRectF(0, 0, 1, 1), 0},
        {"a.png", false, QRectF(0, 0, 1, 1), 0},
        {"a.png", true, QRectF(0.5, 0, 0.5, 1), 0}, // the right half
        {"turned90.jpg", true, QRectF(0, 0, 1, 1), 90},
        {"turned270.jpg", true, QRectF(0, 0, 1, 1), 270},
        {"turned90.jpg", false, QRectF(0, 0.5, 1, 0.5), 90},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + (c.mirror ? " mirrored" : ""));
        photocache cache(10);
        cache.setMaxSize(QSize(40, 40));
        cache.setMirrorVertically(c.mirror);
        QSignalSpy updated(&cache, &photocache::imageUpdated);
        const QImage coarse = cache.image("clip", path(c.file), c.crop, true);
        // The load runs on the process-wide pool; its end is the pool's.
        QThreadPool::globalInstance()->waitForDone();
        const QImage sharp = cache.image("clip", path(c.file), c.crop, true);
        EXPECT_EQ(updated.count(), 1);

        // The expectation from the stored pixels: the crop's rows counted from the bottom of the
        // image as handed to the GPU, mirrored when asked, turned by minus the orientation.
        QImage stored = photoQuadrants();
        if (c.mirror)
            stored = stored.mirrored(false, true);
        const QRect rect(qRound(c.crop.x() * 80), qRound(40 * (1 - c.crop.y()) - c.crop.height() * 40),
                         qRound(c.crop.width() * 80), qRound(c.crop.height() * 40));
        const QImage expected = stored.copy(rect).transformed(QTransform().rotate(-c.rotation));
        EXPECT_EQ(layout(coarse), layout(expected));
        EXPECT_EQ(layout(sharp), layout(expected));
        EXPECT_EQ(sharp.size(), expected.size().scaled(QSize(40, 40), Qt::KeepAspectRatio));
        EXPECT_EQ(sharp.format(), QImage::Format_RGB32);
        int rotation = -1;
        cache.sourceImage("clip", &rotation);
        EXPECT_EQ(rotation, c.rotation);
    }
}

// A reader that holds its first call until the test lets it go.
struct HeldReader
{
    std::shared_ptr<QSemaphore> entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> release = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> failFirst = std::make_shared<std::atomic<int>>(0);

    photocache::CropReader reader() const
    {
        return [*this](const QString &path, const QRectF &crop, const QSize &maxSize) {
            const int call = (*calls)++;
            if (call == 0) {
                entered->release();
                release->acquire();
                if (*failFirst)
                    return QImage();
            }
            return readImageScaled(path, maxSize, crop, Qt::KeepAspectRatio);
        };
    }
};

TEST_F(PhotoCache, RequestsDuringALoadAreIgnoredOrMakeItRepeat)
{
    HeldReader held;
    auto cache = std::make_unique<photocache>(10, nullptr, held.reader());
    cache->setMaxSize(QSize(40, 40));
    cache->setMirrorVertically(true);
    QSignalSpy updated(cache.get(), &photocache::imageUpdated);
    const QRectF left(0, 0, 0.5, 1);
    const QRectF right(0.5, 0, 0.5, 1);
    const QRectF top(0, 0, 1, 0.5);

    cache->image("clip", path("a.png"), m_whole, true);
    held.entered->acquire(); // the load of the whole picture is under way
    // Asynchronous: ignored while the load runs, the crop is not even stored (the whole picture,
    // mirrored for upload, is what the clip still shows).
    EXPECT_EQ(layout(cache->image("clip", path("a.png"), left, true)), layout(photoQuadrants().mirrored(false, true)));
    // Synchronous: served at once, and the running load will repeat with this crop.
    const QImage topHalf = cache->image("clip", path("a.png"), top, false);
    EXPECT_EQ(colourIndex(topHalf, 0.25, 0.5), 0);
    EXPECT_EQ(colourIndex(topHalf, 0.75, 0.5), 1);
    held.release->release();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(cache->image("clip", path("a.png"), top, true).size(), QSize(40, 10));

    // After the load, a changed crop starts a new one.
    cache->image("clip", path("a.png"), right, true);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(updated.count(), 2);
    const QImage rightHalf = cache->image("clip", path("a.png"), right, true);
    EXPECT_EQ(rightHalf.size(), QSize(40, 40));
    EXPECT_EQ(layout(rightHalf), (std::array<int, 4>{3, 3, 1, 1}));
    cache.reset();
    EXPECT_EQ(updated.count(), 2);
}

TEST_F(PhotoCache, AFailedLoadLetsALaterOneTryAgainAndDestructionWaitsForLoads)
{
    HeldReader held;
    *held.failFirst = 1;
    auto cache = std::make_unique<photocache>(10, nullptr, held.reader());
    cache->setMaxSize(QSize(40, 40));
    std::atomic<int> updates{0};
    QObject::connect(cache.get(), &photocache::imageUpdated, [&updates] { ++updates; });

    cache->image("clip", path("a.png"), m_whole, true);
    held.entered->acquire();
    held.release->release();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(updates, 0); // the coarse picture stays

    // The failed load left no mark behind: a new crop loads sharp. The cache goes while it may run.
    cache->image("clip", path("a.png"), QRectF(0, 0, 0.5, 0.5), true);
    cache.reset();
    EXPECT_EQ(updates, 1);
}

} // namespace
