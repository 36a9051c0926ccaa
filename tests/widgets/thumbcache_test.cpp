// The thumbnail cache on the real generator and media made here by ffmpeg: one request per key
// however many tiles ask, every asker repainted on arrival, tiles turned, mirrored, scaled and cropped
// as ffmpeg's own filters do it, the JPEG disk cache of the current project, missing files, colour
// tiles, and placeholders drawn anew on a style or language change.
//
// The generator's pool has one thread, held by a gate until a case lets the jobs run; every wait is
// on the generator's own job count or on an event the case expects, nothing sleeps.

#include "document/document.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "storage/documentsstorage.h"
#include "tests/support/currentdocument.h"
#include "tests/support/mediafiles.h"
#include "tests/support/poolgate.h"
#include "tests/support/switchingdocumenthost.h"
#include "tests/support/thumbmedia.h"
#include "tests/widgets/themetesting.h"
#include "widgets/thumbcache.h"
#include "widgets/thumbdiskwriter.h"
#include "widgets/thumbkey.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

using namespace themetest;

namespace thumbcachetest {

constexpr int kWaitMs = 60000;
constexpr std::int64_t kTicksPerSecond = 10000000;

QString mediaFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

QString video()
{
    return kvtest::quadrantVideo(mediaFolder() + QStringLiteral("quadrants.mp4"), 2.0);
}

// Counts what reaches its paint handler, as a user's tile would be repainted.
class CountingTile : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

template<typename Condition> bool processEventsUntil(Condition condition)
{
    QDeadlineTimer deadline(kWaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

class ThumbCacheTest : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_FALSE(video().isEmpty());
        m_pool.setMaxThreadCount(1);
        m_generator = std::make_unique<ThumbGenerator>(nullptr, &m_pool);
        m_cache = std::make_unique<ThumbCache>();
        m_cache->setGenerator(m_generator.get());
        m_cache->retranslate();
        m_cache->updateStyle();
        m_ready = std::make_unique<QSignalSpy>(m_generator.get(), &ThumbGenerator::imageReady);
    }
    void TearDown() override
    {
        m_gate.reset();
        m_cache.reset();
        m_ready.reset();
        m_generator.reset();
        m_pool.waitForDone();
        ThemeTest::TearDown();
    }

    void holdJobs()
    {
        m_gate = std::make_unique<kvtest::PoolGate>(&m_pool);
        ASSERT_TRUE(m_gate->isHolding());
    }
    // Lets every queued job run and takes in what the generator announced.
    bool runJobs()
    {
        if (m_gate)
            m_gate->release();
        if (!m_generator->waitUntilIdle(kWaitMs))
            return false;
        QCoreApplication::processEvents();
        // The project's JPEGs are written on the writer's thread after the picture is taken in.
        return m_cache->waitForDiskWrites(kWaitMs);
    }

    // A tile's picture at 1.5, the ratio of a scaled screen, where rounding shows.
    QPixmap videoTile(const QString &owner, const QSize &size, std::int64_t position, int *state,
                      QWidget *widget = nullptr, bool flipV = false, bool flipH = false, int rotation = 0)
    {
        return m_cache->thumbnailFor(owner, video(), Enums::VideoClip, size, 1.5, position, flipV, flipH, rotation,
                                     widget, state);
    }

    // The picture the generator itself makes of the clip when no size is asked for.
    QSize generatorsOwnSize()
    {
        const QString id = QStringLiteral("probe");
        m_generator->requestVideoThumbnail(video(), 0, id, QSize(), Qt::KeepAspectRatioByExpanding);
        m_generator->waitUntilIdle(kWaitMs);
        const QSize size = m_generator->image(id).size();
        m_generator->cancel(id);
        QCoreApplication::processEvents();
        m_ready->clear();
        return size;
    }

    QThreadPool m_pool;
    std::unique_ptr<ThumbGenerator> m_generator;
    std::unique_ptr<ThumbCache> m_cache;
    std::unique_ptr<QSignalSpy> m_ready;
    std::unique_ptr<kvtest::PoolGate> m_gate;
};

TEST_F(ThumbCacheTest, GenerationSizeIsTheLargestOfTheThemeTileSizes)
{
    // 179 x 179, 180 x 220 and 196 x 196 in the running theme.
    EXPECT_EQ(m_cache->generationSize(), QSize(196, 220));
}

TEST_F(ThumbCacheTest, TwoTilesAskingOneKeyMakeOneRequestAndBothRepaintOnArrival)
{
    holdJobs();
    CountingTile first;
    CountingTile second;
    for (CountingTile *tile : {&first, &second}) {
        tile->resize(128, 128);
        tile->show();
    }
    ASSERT_TRUE(processEventsUntil([&] { return first.paints > 0 && second.paints > 0; }));
    const QString owner = QUuid::createUuid().toString();
    int firstState = -1;
    int secondState = -1;
    videoTile(owner, QSize(128, 128), kTicksPerSecond / 5, &firstState, &first);
    videoTile(owner, QSize(128, 128), kTicksPerSecond / 5, &secondState, &second);
    EXPECT_EQ(firstState, ThumbCache::ThumbGenerating);
    EXPECT_EQ(secondState, ThumbCache::ThumbGenerating);
    const int paintsBefore[] = {first.paints, second.paints};

    ASSERT_TRUE(runJobs());
    ASSERT_TRUE(processEventsUntil([&] { return first.paints > paintsBefore[0] && second.paints > paintsBefore[1]; }));
    EXPECT_EQ(m_ready->count(), 1) << "one decode for both tiles";

    int state = -1;
    const QPixmap tile = videoTile(owner, QSize(128, 128), kTicksPerSecond / 5, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
    EXPECT_EQ(tile.devicePixelRatio(), 1.5);
    // 128 x 128 at 1.5 is 192 x 192 device pixels: ffmpeg's frame scaled to cover it and cut about
    // the centre.
    const QImage reference = kvtest::ffmpegFrame(
        video(), 0.2, QStringLiteral("scale=192:192:force_original_aspect_ratio=increase,crop=192:192"));
    ASSERT_FALSE(reference.isNull());
    EXPECT_LT(kvtest::meanChannelDifference(imageOf(tile), reference), 6.0);
    EXPECT_EQ(m_ready->count(), 1) << "the second look-up is served from memory";
}

TEST_F(ThumbCacheTest, ATileFollowsFfmpegsFlipsAndTurns)
{
    struct Case
    {
        const char *name;
        bool flipV;
        bool flipH;
        int rotation;
        const char *filters;
    };
    // The picture is turned first, then mirrored.
    const Case cases[] = {
        {"as it is", false, false, 0, ""},
        {"mirrored left to right", false, true, 0, "hflip,"},
        {"mirrored top to bottom", true, false, 0, "vflip,"},
        {"turned 90", false, false, 90, "transpose=clock,"},
        {"turned 180", false, false, 180, "hflip,vflip,"},
        {"turned 270", false, false, 270, "transpose=cclock,"},
        {"turned 90, mirrored left to right", false, true, 90, "transpose=clock,hflip,"},
        {"turned 90, mirrored top to bottom", true, false, 90, "transpose=clock,vflip,"},
    };
    const QString owner = QUuid::createUuid().toString();
    int state = -1;
    videoTile(owner, QSize(100, 60), 0, &state);
    ASSERT_EQ(state, ThumbCache::ThumbGenerating);
    ASSERT_TRUE(runJobs());
    for (const Case &c : cases) {
        const QPixmap tile = videoTile(owner, QSize(100, 60), 0, &state, nullptr, c.flipV, c.flipH, c.rotation);
        ASSERT_EQ(state, ThumbCache::ThumbReady) << c.name;
        const QImage reference =
            kvtest::ffmpegFrame(video(), 0,
                                QString::fromLatin1(c.filters) +
                                    QStringLiteral("scale=150:90:force_original_aspect_ratio=increase,crop=150:90"));
        ASSERT_FALSE(reference.isNull()) << c.name;
        EXPECT_LT(kvtest::meanChannelDifference(imageOf(tile), reference), 8.0) << c.name;
    }
    EXPECT_EQ(m_ready->count(), 1) << "every orientation comes from the one generated picture";
}

// The tiles a picture was asked for while it was being made come with it, made on the generator's
// worker; each must be the very picture the cache made before on the GUI thread with pixmaps: the
// generator's picture as a pixmap, turned, mirrored, scaled to cover the tile and cut about the centre.
TEST_F(ThumbCacheTest, TilesMadeBesideTheirPictureAreThePicturesThePixmapStepsGive)
{
    // A photo with transparent holes keeps its alpha through every step.
    const QString photo = mediaFolder() + QStringLiteral("holes.png");
    QImage holes(300, 200, QImage::Format_ARGB32);
    for (int y = 0; y < holes.height(); ++y) {
        for (int x = 0; x < holes.width(); ++x)
            holes.setPixel(x, y, (x / 10 + y / 10) % 3 == 0 ? qRgba(0, 0, 0, 0) : qRgba(x % 256, y, 90, 255));
    }
    ASSERT_TRUE(holes.save(photo));
    struct Case
    {
        const char *name;
        int kind;
        QSize size;
        double ratio;
        bool flipV;
        bool flipH;
        int rotation;
    };
    const Case cases[] = {
        {"video, as it is", Enums::VideoClip, QSize(128, 128), 1.5, false, false, 0},
        {"video, wide, at 1", Enums::VideoClip, QSize(100, 60), 1.0, false, false, 0},
        {"video, odd sizes", Enums::VideoClip, QSize(61, 33), 1.5, false, false, 0},
        {"video, turned 90 and mirrored", Enums::VideoClip, QSize(100, 60), 1.5, false, true, 90},
        {"video, turned 270, mirrored top to bottom", Enums::VideoClip, QSize(80, 120), 1.0, true, false, 270},
        {"photo with holes", Enums::PhotoClip, QSize(90, 60), 1.5, false, false, 0},
        {"photo with holes, turned 180", Enums::PhotoClip, QSize(70, 70), 1.0, false, false, 180},
    };
    const QString owner = QUuid::createUuid().toString();
    const auto path = [&](const Case &c) { return c.kind == Enums::VideoClip ? video() : photo; };
    const auto ask = [&](const Case &c, int *state) {
        return m_cache->thumbnailFor(owner, path(c), c.kind, c.size, c.ratio, 0, c.flipV, c.flipH, c.rotation, nullptr,
                                     state);
    };
    holdJobs();
    for (const Case &c : cases) {
        int state = -1;
        ask(c, &state);
        ASSERT_EQ(state, ThumbCache::ThumbGenerating) << c.name;
    }
    ASSERT_TRUE(runJobs());

    // The generator's own pictures, made by one that finishes nothing, at the generation size.
    ThumbGenerator plain(nullptr, &m_pool);
    for (const Case &c : cases) {
        int state = -1;
        const QPixmap tile = ask(c, &state);
        ASSERT_EQ(state, ThumbCache::ThumbReady) << c.name;

        const QSize generated(qRound(196 * c.ratio), qRound(220 * c.ratio));
        const QString id = QString::fromLatin1(c.name);
        if (c.kind == Enums::VideoClip)
            plain.requestVideoThumbnail(path(c), 0, id, generated, Qt::KeepAspectRatioByExpanding);
        else
            plain.requestPhotoThumbnail(path(c), id, generated, Qt::KeepAspectRatioByExpanding);
        ASSERT_TRUE(plain.waitUntilIdle(kWaitMs)) << c.name;
        QPixmap picture = QPixmap::fromImage(plain.image(id));
        ASSERT_FALSE(picture.isNull()) << c.name;
        picture.setDevicePixelRatio(c.ratio);
        if (c.flipH || c.flipV || c.rotation != 0) {
            QTransform transform;
            if (c.flipH)
                transform.scale(-1, 1);
            if (c.flipV)
                transform.scale(1, -1);
            transform.rotate(c.rotation);
            picture = picture.transformed(transform, Qt::FastTransformation);
        }
        const QSize target(qRound(c.size.width() * c.ratio), qRound(c.size.height() * c.ratio));
        const QPixmap scaled = picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage reference = scaled
                                     .copy((scaled.width() - target.width()) / 2,
                                           (scaled.height() - target.height()) / 2, target.width(), target.height())
                                     .toImage();
        const QImage shown = tile.toImage();
        EXPECT_EQ(tile.devicePixelRatio(), c.ratio) << c.name;
        ASSERT_EQ(shown.format(), reference.format()) << c.name;
        ASSERT_EQ(shown.size(), reference.size()) << c.name;
        for (int y = 0; y < shown.height(); ++y) {
            ASSERT_EQ(std::memcmp(shown.constScanLine(y), reference.constScanLine(y), size_t(shown.bytesPerLine())), 0)
                << c.name << ", line " << y;
        }
    }
    const QImage withHoles = imageOf(ask(cases[5], nullptr));
    int clear = 0;
    for (int y = 0; y < withHoles.height(); ++y) {
        for (int x = 0; x < withHoles.width(); ++x)
            clear += qAlpha(withHoles.pixel(x, y)) == 0 ? 1 : 0;
    }
    EXPECT_GT(clear, withHoles.width() * withHoles.height() / 10) << "the holes are still holes";
}

TEST_F(ThumbCacheTest, ARequestAtTheGenerationSizeOrLargerReturnsTheNaturalPictureUncached)
{
    const QSize natural = generatorsOwnSize();
    ASSERT_FALSE(natural.isEmpty());
    const QString owner = QUuid::createUuid().toString();
    for (const QSize size : {QSize(196, 220), QSize(400, 300)}) {
        int state = -1;
        videoTile(owner, size, 0, &state);
        ASSERT_TRUE(runJobs());
        const QPixmap first = videoTile(owner, size, 0, &state);
        ASSERT_EQ(state, ThumbCache::ThumbReady);
        // The generator's own picture, neither scaled nor cut, at the ratio asked for.
        EXPECT_EQ(first.size(), natural) << size.width();
        EXPECT_EQ(first.devicePixelRatio(), 1.5);
        const QPixmap again = videoTile(owner, size, 0, &state);
        EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the source picture itself, not a stored tile";
    }
    // Both sizes ask for the natural picture: one key, one decode.
    EXPECT_EQ(m_ready->count(), 1);
}

TEST_F(ThumbCacheTest, AMissingFileGivesTheNoThumbnailPlaceholderAndNoRequestEvenOnceItExists)
{
    holdJobs();
    const QString path = mediaFolder() + QStringLiteral("not-yet.mp4");
    const QString owner = QUuid::createUuid().toString();
    int state = -1;
    const QPixmap missing =
        m_cache->thumbnailFor(owner, path, Enums::VideoClip, QSize(128, 128), 1.0, 0, false, false, 0, nullptr, &state);
    EXPECT_EQ(state, ThumbCache::ThumbNone);
    EXPECT_EQ(imageOf(missing), imageOf(m_cache->noThumbPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0)));
    EXPECT_TRUE(m_generator->isIdle());

    // The file appears later: the cache still knows it as missing for as long as it lives.
    ASSERT_TRUE(QFile::copy(video(), path));
    m_cache->thumbnailFor(owner, path, Enums::VideoClip, QSize(128, 128), 1.0, 0, false, false, 0, nullptr, &state);
    EXPECT_EQ(state, ThumbCache::ThumbNone);

    // No path at all: the placeholder too, without a request.
    m_cache->thumbnailFor(owner, QString(), Enums::PhotoClip, QSize(128, 128), 1.0, 0, false, false, 0, nullptr,
                          &state);
    EXPECT_EQ(state, ThumbCache::ThumbNone);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(m_ready->count(), 0);
}

TEST_F(ThumbCacheTest, PhotosAndAudioCoversComeThroughTheirOwnRequests)
{
    const QString photo = mediaFolder() + QStringLiteral("green.png");
    QImage green(640, 360, QImage::Format_RGB32);
    green.fill(QColor(20, 200, 40));
    ASSERT_TRUE(green.save(photo));
    const QString song = mediaFolder() + QStringLiteral("bare.mp3");
    ASSERT_TRUE(kvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libmp3lame", song}));

    int photoState = -1;
    int songState = -1;
    m_cache->thumbnailFor(QString(), photo, Enums::PhotoClip, QSize(90, 60), 1.0, 0, false, false, 0, nullptr,
                          &photoState);
    m_cache->thumbnailFor(QString(), song, Enums::AudioClip, QSize(90, 60), 1.0, 0, false, false, 0, nullptr,
                          &songState);
    EXPECT_EQ(photoState, ThumbCache::ThumbGenerating);
    EXPECT_EQ(songState, ThumbCache::ThumbGenerating);
    ASSERT_TRUE(runJobs());

    const QPixmap picture = m_cache->thumbnailFor(QString(), photo, Enums::PhotoClip, QSize(90, 60), 1.0, 0, false,
                                                  false, 0, nullptr, &photoState);
    EXPECT_EQ(photoState, ThumbCache::ThumbReady);
    EXPECT_EQ(picture.size(), QSize(90, 60));
    EXPECT_TRUE(nearColor(imageOf(picture).pixelColor(45, 30), QColor(20, 200, 40), 3));
    // A song without a cover has no picture, now or later.
    const QPixmap cover = m_cache->thumbnailFor(QString(), song, Enums::AudioClip, QSize(90, 60), 1.0, 0, false, false,
                                                0, nullptr, &songState);
    EXPECT_EQ(songState, ThumbCache::ThumbNone);
    EXPECT_EQ(imageOf(cover), imageOf(m_cache->noThumbPlaceholder(Enums::AudioClip, QSize(90, 60), 1.0)));
}

// A sound without a picture shows a plain note (no crossed-out sign, which would read as "no sound"),
// drawn above the bottom quarter of the tile, where the tile's duration sits; at the library's
// smallest tiles as at its largest.
TEST_F(ThumbCacheTest, ASoundsPlaceholderLeavesTheTilesBottomQuarterClear)
{
    for (const int side : {100, 140}) {
        SCOPED_TRACE(side);
        const QImage picture = imageOf(m_cache->noThumbPlaceholder(Enums::AudioClip, QSize(side, side), 1.0));
        int drawnAbove = 0;
        int drawnBelow = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool drawn = qAlpha(picture.pixel(x, y)) > 8;
                (y < picture.height() * 3 / 4 ? drawnAbove : drawnBelow) += drawn ? 1 : 0;
            }
        }
        EXPECT_GT(drawnAbove, side) << "the note is drawn";
        EXPECT_EQ(drawnBelow, 0) << "nothing where the duration goes";
        // No sign crosses the note: the diagonal through the middle stays empty beside the note.
        const int off = side * 17 / 100;
        EXPECT_EQ(qAlpha(picture.pixel(side / 2 - off, side / 2 + off)), 0);
        EXPECT_EQ(qAlpha(picture.pixel(side / 2 + off, side / 2 - off)), 0);
    }
}

// A project open as the current document, with its "imagecache" folder.
class ThumbCacheDiskTest : public ThumbCacheTest
{
protected:
    void SetUp() override
    {
        ThumbCacheTest::SetUp();
        m_document = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        m_host = std::make_unique<kvtest::CurrentDocument>(m_document.get());
        DocumentsStorage storage;
        m_folder = storage.imageCacheDir(m_document.get());
        ASSERT_FALSE(m_folder.isEmpty());
    }
    void TearDown() override
    {
        QDir(QFileInfo(m_folder).path()).removeRecursively();
        m_host.reset();
        m_document.reset();
        ThumbCacheTest::TearDown();
    }

    QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    std::unique_ptr<Document> m_document;
    std::unique_ptr<kvtest::CurrentDocument> m_host;
    QString m_folder;
};

TEST_F(ThumbCacheDiskTest, AVideoThumbnailIsKeptAsJpegAndReadBackWithoutARequest)
{
    const QSize natural = generatorsOwnSize();
    const QString owner = QUuid::createUuid().toString();
    const std::int64_t position = kTicksPerSecond / 5;
    int state = -1;
    videoTile(owner, QSize(128, 128), position, &state);
    ASSERT_TRUE(runJobs());
    // The generation size 196 x 220 at 1.5.
    const QString name = QStringLiteral("L%1_W294_H330_P2000000.jpg").arg(owner);
    ASSERT_EQ(files(), QStringList{name});
    // The picture as the generator made it.
    EXPECT_EQ(QImage(m_folder + QLatin1Char('/') + name).size(), natural);

    // A cache that starts empty (the next run of the editor) takes the file and asks for nothing.
    holdJobs();
    ThumbCache restarted;
    restarted.setGenerator(m_generator.get());
    restarted.updateStyle();
    const QPixmap tile = restarted.thumbnailFor(owner, video(), Enums::VideoClip, QSize(128, 128), 1.5, position, false,
                                                false, 0, nullptr, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
    const QImage reference = kvtest::ffmpegFrame(
        video(), 0.2, QStringLiteral("scale=192:192:force_original_aspect_ratio=increase,crop=192:192"));
    EXPECT_LT(kvtest::meanChannelDifference(imageOf(tile), reference), 8.0) << "within the JPEG's loss";
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(m_ready->count(), 1);
}

// An encoder that notes the thread of every picture it encodes, and can be held before it starts one
// (the writer then holds what is queued behind it), as a case needs to switch projects meanwhile.
class WatchedEncoder
{
public:
    QByteArray encode(const QImage &image)
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_threads.append(QThread::currentThread());
        }
        m_started.release();
        if (m_held)
            m_gate.acquire();
        return ThumbDiskWriter::encodeJpeg(image);
    }
    ThumbDiskWriter::Encoder function()
    {
        return [this](const QImage &image) { return encode(image); };
    }
    QVector<QThread *> threads()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_threads;
    }
    // Set before the writer starts its first picture.
    void hold() { m_held = true; }
    bool waitUntilStarted() { return m_started.tryAcquire(1, kWaitMs); }
    void release() { m_gate.release(1000); }

private:
    std::mutex m_lock;
    QVector<QThread *> m_threads;
    std::atomic<bool> m_held{false};
    QSemaphore m_started;
    QSemaphore m_gate;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ThumbCacheDiskTest, TheJpegIsEncodedOffTheGuiThreadIntoTheBytesOfADirectSave)
{
    WatchedEncoder encoder;
    ThumbDiskWriter writer(encoder.function());
    m_cache->setDiskWriter(&writer);
    const QString owner = QUuid::createUuid().toString();
    int state = -1;
    videoTile(owner, QSize(128, 128), kTicksPerSecond / 5, &state);
    ASSERT_TRUE(runJobs());
    const QString name = QStringLiteral("L%1_W294_H330_P2000000.jpg").arg(owner);
    ASSERT_EQ(files(), QStringList{name});

    // The same picture made again by the generator (its frame decoded anew, put in the pixmap's form
    // the cache keeps) and saved as the cache saved it before: QImage's own JPEG file.
    const QString probe = QStringLiteral("probe");
    m_generator->requestVideoThumbnail(video(), kTicksPerSecond / 5, probe, QSize(294, 330),
                                       Qt::KeepAspectRatioByExpanding);
    ASSERT_TRUE(m_generator->waitUntilIdle(kWaitMs));
    const QImage picture = m_generator->image(probe);
    m_generator->cancel(probe);
    ASSERT_FALSE(picture.isNull());
    QTemporaryDir direct;
    const QString reference = direct.filePath(QStringLiteral("direct.jpg"));
    ASSERT_TRUE(picture.save(reference, "JPG"));
    const QByteArray written = fileBytes(m_folder + QLatin1Char('/') + name);
    EXPECT_FALSE(written.isEmpty());
    EXPECT_TRUE(written == fileBytes(reference)) << written.size() << " bytes against " << fileBytes(reference).size();

    const QVector<QThread *> threads = encoder.threads();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_NE(threads.first(), QCoreApplication::instance()->thread());
    m_cache->setDiskWriter(nullptr);
}

// Pictures of a project still waiting to be written when another project becomes current are not
// written into the first one's folder (it may be deleted next); the new project's pictures are.
TEST_F(ThumbCacheDiskTest, PicturesWaitingForAProjectSwitchedAwayStayOutOfItsFolder)
{
    kvtest::SwitchingDocumentHost host;
    host.setCurrentDocument(m_document.get());
    Document second(DocType::Simple, 16.0 / 9.0);
    DocumentsStorage storage;
    const QString secondFolder = storage.imageCacheDir(&second);
    ASSERT_FALSE(secondFolder.isEmpty());
    const auto removeSecond = qScopeGuard([&] { QDir(QFileInfo(secondFolder).path()).removeRecursively(); });

    WatchedEncoder encoder;
    encoder.hold();
    ThumbDiskWriter writer(encoder.function());
    m_cache->setDiskWriter(&writer);
    const QString first = QUuid::createUuid().toString();
    const QString firstToo = QUuid::createUuid().toString();
    int state = -1;
    videoTile(first, QSize(128, 128), 0, &state);
    videoTile(firstToo, QSize(128, 128), 0, &state);
    ASSERT_TRUE(m_generator->waitUntilIdle(kWaitMs));
    QCoreApplication::processEvents();
    // The first picture is being encoded, the other waits behind it.
    ASSERT_TRUE(encoder.waitUntilStarted());

    host.setCurrentDocument(&second);
    const QString later = QUuid::createUuid().toString();
    videoTile(later, QSize(128, 128), 0, &state);
    ASSERT_TRUE(m_generator->waitUntilIdle(kWaitMs));
    QCoreApplication::processEvents();
    encoder.release();
    ASSERT_TRUE(m_cache->waitForDiskWrites(kWaitMs));

    EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(QLatin1Char(' ')));
    EXPECT_EQ(QDir(secondFolder).entryList(QDir::Files),
              QStringList{QStringLiteral("L%1_W294_H330_P0.jpg").arg(later)});
    m_cache->setDiskWriter(nullptr);
}

TEST_F(ThumbCacheDiskTest, ANewPositionDeletesThePictureOfTheOldOneBeforeItsRequest)
{
    const QString owner = QUuid::createUuid().toString();
    const QString other = QUuid::createUuid().toString();
    int state = -1;
    videoTile(owner, QSize(128, 128), kTicksPerSecond / 5, &state);
    videoTile(other, QSize(128, 128), kTicksPerSecond / 5, &state);
    // Another size of the same owner stays: one file per owner and size.
    videoTile(owner, QSize(300, 300), kTicksPerSecond / 5, &state);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(files().size(), 3);

    holdJobs();
    videoTile(owner, QSize(128, 128), kTicksPerSecond, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);
    // Removed by the writer's thread, ahead of the new picture.
    ASSERT_TRUE(m_cache->waitForDiskWrites(kWaitMs));
    // The natural-size picture's -1 x -1 at 1.5 rounds half up to -1.
    QStringList left{QStringLiteral("L%1_W-1_H-1_P2000000.jpg").arg(owner),
                     QStringLiteral("L%1_W294_H330_P2000000.jpg").arg(other)};
    left.sort();
    EXPECT_EQ(files(), left);
    ASSERT_TRUE(runJobs());
    EXPECT_TRUE(files().contains(QStringLiteral("L%1_W294_H330_P10000000.jpg").arg(owner)));
}

// Counts the openings of a folder itself (a listing opens it; a file inside does not), by the
// kernel's own notices, whichever thread opened it.
class FolderOpenWatch
{
public:
    explicit FolderOpenWatch(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~FolderOpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderOpenWatch(const FolderOpenWatch &) = delete;
    FolderOpenWatch &operator=(const FolderOpenWatch &) = delete;

    bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
    // The openings of the folder since the last call; the notices are queued as the opening happens.
    int takeFolderOpens()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return opens;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0)
                    ++opens;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// The project's folder is listed once, off the GUI thread, as its first picture is asked for; from
// then on a request finds its picture, or learns it is not there and has the older ones removed,
// without anyone opening the folder again.
TEST_F(ThumbCacheDiskTest, TheFolderIsListedOnceAndNotAgainForRequestsWhosePictureIsNotThere)
{
    // Kept by an earlier run: a red picture of one item (a tile made from it is red), and one of
    // another item at a position it no longer has.
    const QString kept = QUuid::createUuid().toString();
    const QString moved = QUuid::createUuid().toString();
    QImage red(294, 330, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = QStringLiteral("L%1_W294_H330_P0.jpg");
    ASSERT_TRUE(red.save(m_folder + QLatin1Char('/') + picture.arg(kept)));
    ASSERT_TRUE(red.save(m_folder + QLatin1Char('/') + picture.arg(moved)));
    FolderOpenWatch watch(m_folder);
    ASSERT_TRUE(watch.isWatching());

    const QString first = QUuid::createUuid().toString();
    int state = -1;
    videoTile(first, QSize(128, 128), 0, &state);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(watch.takeFolderOpens(), 1) << "the project's pictures listed once";

    holdJobs();
    const QPixmap tile = videoTile(kept, QSize(128, 128), 0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
    QImage redTile(imageOf(tile).size(), QImage::Format_RGB32);
    redTile.fill(Qt::red);
    EXPECT_LT(kvtest::meanChannelDifference(imageOf(tile), redTile), 8.0) << "the kept file's picture";
    videoTile(moved, QSize(128, 128), kTicksPerSecond, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);
    const QString later = QUuid::createUuid().toString();
    videoTile(later, QSize(128, 128), 0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);
    ASSERT_TRUE(runJobs());
    EXPECT_EQ(watch.takeFolderOpens(), 0) << "a request whose picture is not there lists nothing";

    QStringList expected{picture.arg(kept), picture.arg(first), picture.arg(later),
                         QStringLiteral("L%1_W294_H330_P10000000.jpg").arg(moved)};
    expected.sort();
    EXPECT_EQ(files(), expected);
}

TEST_F(ThumbCacheDiskTest, OnlyBracedUuidsNameFilesOrWidenTheDeletion)
{
    // A picture of another item, at the size and position every case below asks for.
    const QString bystander = QStringLiteral("L%1_W294_H330_P0.jpg").arg(QUuid::createUuid().toString());
    QImage(8, 8, QImage::Format_RGB32).save(m_folder + QLatin1Char('/') + bystander);
    const QString parent = QFileInfo(m_folder).path();
    const QStringList parentBefore = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const char *const owners[] = {"",
                                  "*",
                                  "{*}",
                                  "../escape",
                                  "a/b",
                                  "{0000000G-0000-0000-0000-000000000000}",
                                  "0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a61",
                                  "{0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a61}x"};
    for (const char *owner : owners) {
        int state = -1;
        videoTile(QString::fromLatin1(owner), QSize(128, 128), 0, &state);
        ASSERT_TRUE(runJobs()) << owner;
        const QPixmap tile = videoTile(QString::fromLatin1(owner), QSize(128, 128), 0, &state);
        EXPECT_EQ(state, ThumbCache::ThumbReady) << owner << ": kept in memory";
        EXPECT_EQ(files(), QStringList{bystander}) << owner;
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore) << owner;
    }
}

TEST_F(ThumbCacheDiskTest, NoProjectMeansMemoryOnly)
{
    m_host->setCurrentDocument(nullptr);
    int state = -1;
    videoTile(QUuid::createUuid().toString(), QSize(128, 128), 0, &state);
    ASSERT_TRUE(runJobs());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(ThumbCacheDiskTest, ALibraryItemTakesItsPictureAtATenthOfItsDurationAndIsAnnouncedOnArrival)
{
    MediaLibraryModel model;
    MediaLibraryItem item = newLibraryItem();
    item.clipType = Enums::VideoClip;
    item.file = QFileInfo(video());
    item.properties.insert(QStringLiteral("Duration"), QVariant::fromValue(Time(2 * kTicksPerSecond)));
    model.mergeItems({item});
    const QModelIndex index = model.index(0, 0);
    ASSERT_TRUE(index.isValid());
    m_cache->setThumbPositionRatio(0.1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    int state = -1;
    m_cache->libraryThumbnail(index, QSize(128, 128), 1.5, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);
    ASSERT_TRUE(runJobs());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), index);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DisplayRole});
    // 2 s x 0.1 = 2,000,000 ticks.
    EXPECT_EQ(files(), QStringList{QStringLiteral("L%1_W294_H330_P2000000.jpg").arg(item.uuid)});
    m_cache->libraryThumbnail(index, QSize(128, 128), 1.5, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
}

TEST_F(ThumbCacheTest, AHoveredVideoShowsItsStripOnceThePreviewHasRunHalfASecond)
{
    MediaLibraryModel model;
    MediaLibraryItem item = newLibraryItem();
    item.clipType = Enums::VideoClip;
    item.file = QFileInfo(video());
    model.mergeItems({item});
    const QModelIndex index = model.index(0, 0);

    // Hovered a moment ago: still the thumbnail, and no strip is decoded.
    model.setData(index, QDateTime::currentMSecsSinceEpoch() + 3600 * 1000, MediaLibraryModel::PreviewStartRole);
    int state = -1;
    m_cache->libraryThumbnail(index, QSize(128, 128), 1.0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating);
    ASSERT_TRUE(runJobs());
    EXPECT_FALSE(m_generator->isStripLoaded());

    // Hovered long ago: the strip is loaded; until its frames come the thumbnail stands in.
    model.setData(index, qint64(1), MediaLibraryModel::PreviewStartRole);
    const QPixmap waiting = m_cache->libraryThumbnail(index, QSize(128, 128), 1.0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
    ASSERT_TRUE(runJobs());
    ASSERT_TRUE(m_generator->isStripLoaded());
    const QPixmap frame = m_cache->libraryThumbnail(index, QSize(128, 128), 1.0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
    EXPECT_EQ(frame.size(), QSize(128, 128));
    EXPECT_NE(frame.cacheKey(), waiting.cacheKey()) << "a frame of the strip, not the cached tile";
    // The strip's frames show the clip as ffmpeg decodes it: its quarters in their places.
    const QImage picture = imageOf(frame);
    EXPECT_TRUE(nearColor(picture.pixelColor(100, 100), kvtest::kQuadrantColors[3], 24));
    EXPECT_TRUE(nearColor(picture.pixelColor(100, 20), kvtest::kQuadrantColors[1], 24));
    m_generator->releaseFrameStrip();
}

TEST_F(ThumbCacheTest, ColourTilesFitLinearGradientsToTheTileAndLeaveOtherGradientsEmpty)
{
    const QSize size(200, 100);
    // Solid colours fill the tile.
    const QImage solid = imageOf(m_cache->thumbnail(QStringLiteral("{solid}"), QBrush(Qt::red), size, 1.0));
    EXPECT_EQ(solid.size(), size);
    EXPECT_TRUE(nearColor(solid.pixelColor(199, 99), Qt::red));

    // A unit diagonal from black to white: scaled by the shorter side (100) and centred, it runs from
    // (50, 0) to (150, 100); left of x = 50 the first stop, right of x = 150 the last.
    QLinearGradient diagonal(QPointF(0, 0), QPointF(1, 1));
    diagonal.setColorAt(0, Qt::black);
    diagonal.setColorAt(1, Qt::white);
    const QImage fitted = imageOf(m_cache->thumbnail(QStringLiteral("{diagonal}"), QBrush(diagonal), size, 1.0));
    EXPECT_TRUE(nearColor(fitted.pixelColor(20, 10), Qt::black, 3));
    EXPECT_TRUE(nearColor(fitted.pixelColor(185, 90), Qt::white, 3));
    EXPECT_TRUE(nearColor(fitted.pixelColor(100, 50), QColor(128, 128, 128), 3)) << "the midpoint at the centre";

    QRadialGradient round(QPointF(0.5, 0.5), 0.5);
    round.setColorAt(0, Qt::red);
    const QImage empty = imageOf(m_cache->thumbnail(QStringLiteral("{round}"), QBrush(round), size, 1.0));
    EXPECT_EQ(empty.pixelColor(100, 50).alpha(), 0);
}

TEST_F(ThumbCacheTest, LanguageAndStyleChangesRedrawOnlyThePlaceholders)
{
    const QString owner = QUuid::createUuid().toString();
    int state = -1;
    videoTile(owner, QSize(128, 128), 0, &state);
    ASSERT_TRUE(runJobs());
    const QPixmap thumbnail = videoTile(owner, QSize(128, 128), 0, &state);
    ASSERT_EQ(state, ThumbCache::ThumbReady);

    const QPixmap generating = m_cache->generatingPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0);
    const QPixmap none = m_cache->noThumbPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0);
    EXPECT_EQ(m_cache->generatingPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0).cacheKey(), generating.cacheKey());
    // The text "Создание миниатюры…" in white at opacity 0.3.
    const QImage text = imageOf(generating);
    int strongest = 0;
    for (int y = 0; y < text.height(); ++y) {
        for (int x = 0; x < text.width(); ++x)
            strongest = std::max(strongest, text.pixelColor(x, y).alpha());
    }
    EXPECT_NEAR(strongest, 77, 2);

    for (const auto &change :
         std::vector<std::function<void()>>{[this] { m_cache->retranslate(); }, [this] { m_cache->updateStyle(); }}) {
        const qint64 generatingKey = m_cache->generatingPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0).cacheKey();
        const qint64 noneKey = m_cache->noThumbPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0).cacheKey();
        change();
        EXPECT_NE(m_cache->generatingPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0).cacheKey(), generatingKey);
        EXPECT_NE(m_cache->noThumbPlaceholder(Enums::VideoClip, QSize(128, 128), 1.0).cacheKey(), noneKey);
        EXPECT_EQ(videoTile(owner, QSize(128, 128), 0, &state).cacheKey(), thumbnail.cacheKey());
    }
    EXPECT_EQ(m_ready->count(), 1);
    Q_UNUSED(none)
}

TEST_F(ThumbCacheTest, NoThumbnailPicturesStandInTheMiddleAtHalfTheTileAndThirtyPercent)
{
    struct Case
    {
        int kind;
        QSize size;
    };
    for (const Case &c : {Case{Enums::VideoClip, QSize(128, 128)}, Case{Enums::AudioClip, QSize(200, 100)},
                          Case{Enums::PhotoClip, QSize(90, 160)}, Case{Enums::EffectClip, QSize(60, 60)}}) {
        const QImage picture = imageOf(m_cache->noThumbPlaceholder(c.kind, c.size, 1.0));
        ASSERT_EQ(picture.size(), c.size);
        // The picture is square: the shorter half of the tile, centred.
        const int side = std::min(c.size.width(), c.size.height()) / 2;
        const QRect box(QPoint((c.size.width() - side) / 2, (c.size.height() - side) / 2), QSize(side, side));
        int strongest = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = picture.pixelColor(x, y).alpha();
                if (!box.adjusted(-1, -1, 1, 1).contains(x, y)) {
                    EXPECT_EQ(alpha, 0) << c.kind << " at " << x << "," << y;
                }
                strongest = std::max(strongest, alpha);
            }
        }
        EXPECT_NEAR(strongest, 77, 2) << c.kind;
    }
}

TEST_F(ThumbCacheTest, AnAnswerStillQueuedWhenItsGeneratorIsDestroyedIsDroppedAndTheNextGeneratorAnswers)
{
    holdJobs();
    const QString owner = QUuid::createUuid().toString();
    int state = -1;
    videoTile(owner, QSize(128, 128), 0, &state);
    ASSERT_EQ(state, ThumbCache::ThumbGenerating);
    m_gate->release();
    ASSERT_TRUE(m_generator->waitUntilIdle(kWaitMs));
    ASSERT_EQ(m_ready->count(), 1) << "the answer was emitted and waits in the GUI thread's queue";

    // The generator goes before its queued answer is delivered, as when the engine shuts down.
    m_ready.reset();
    m_generator.reset();
    QCoreApplication::processEvents();

    m_generator = std::make_unique<ThumbGenerator>(nullptr, &m_pool);
    m_cache->setGenerator(m_generator.get());
    m_ready = std::make_unique<QSignalSpy>(m_generator.get(), &ThumbGenerator::imageReady);
    videoTile(owner, QSize(128, 128), 0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbGenerating) << "the lost answer is asked for again";
    ASSERT_TRUE(runJobs());
    videoTile(owner, QSize(128, 128), 0, &state);
    EXPECT_EQ(state, ThumbCache::ThumbReady);
}

} // namespace thumbcachetest
