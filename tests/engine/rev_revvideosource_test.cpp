// The reverse-video store on frames the test generates: the ".rev" file round-trips, ranges grow or
// start afresh, a cancel or a failed reader records no range, frames are found and cut as the
// composition asks, and a torn or hostile file is read only up to its last whole record.

#include "engine/compose/revvideosource.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace {

constexpr std::int64_t SourceStep = 400000; // 25 frames a second, in 100-ns ticks

// Frames of a clip: frame i at i x SourceStep, its grey level 7 x i, so a decoded frame tells its number.
class GeneratedFrames : public IReverseFrameReader
{
public:
    GeneratedFrames(int count, QSize size, bool opens, std::function<void(int)> onFrame)
        : m_count(count)
        , m_size(size)
        , m_opens(opens)
        , m_onFrame(std::move(onFrame))
    {
    }
    bool open() override { return m_opens; }
    std::int64_t duration() const override { return m_count * SourceStep; }
    void seek(std::int64_t position) override { m_next = int(position / SourceStep); }
    HRESULT readFrame(QImage &frame, std::int64_t &timeStamp) override
    {
        if (m_next >= m_count)
            return S_FALSE;
        if (m_onFrame)
            m_onFrame(m_next);
        frame = QImage(m_size, QImage::Format_RGB32);
        frame.fill(QColor(7 * m_next, 7 * m_next, 7 * m_next));
        timeStamp = m_next * SourceStep;
        ++m_next;
        return S_OK;
    }

private:
    int m_count;
    QSize m_size;
    bool m_opens;
    std::function<void(int)> m_onFrame;
    int m_next = 0;
};

revvideosource::ReaderFactory frames(int count, QSize size = QSize(64, 36), bool opens = true,
                                     std::function<void(int)> onFrame = {})
{
    return [=](const QString &) { return std::make_unique<GeneratedFrames>(count, size, opens, onFrame); };
}

// The frame number a stored frame shows.
int frameNumber(const QImage &image)
{
    return image.isNull() ? -1 : qRound(qGray(image.pixel(image.width() / 2, image.height() / 2)) / 7.0);
}

QByteArray readReversedFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeReversedFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data);
}

class RevStore : public ::testing::Test
{
protected:
    QString path(const QString &name = "clip.rev") const { return m_dir.path() + "/" + name; }

    // A store on the file with [from, to] produced from count frames.
    std::unique_ptr<revvideosource> produced(int count, std::int64_t from, std::int64_t to)
    {
        auto store = std::make_unique<revvideosource>(path());
        EXPECT_TRUE(store->openFile());
        EXPECT_EQ(store->start("clip.mp4", frames(count), from, to), 0);
        store->waitUntilIdle();
        return store;
    }

    QTemporaryDir m_dir;
};

TEST_F(RevStore, RoundTripsAndServesTheFrameWhoseIntervalHoldsTheTime)
{
    auto store = produced(10, 0, 9 * SourceStep);
    EXPECT_TRUE(store->covers(0, 9 * SourceStep));
    EXPECT_EQ(store->frameCount(), 10);
    EXPECT_EQ(store->progress(), 100);
    EXPECT_EQ(frameNumber(store->frameAt(-5, QRectF(0, 0, 1, 1))), 0);
    // Frame 3 lasts from 3 x SourceStep until frame 4 starts; a time a few ticks short of a frame's start,
    // as rounded timeline times give, is that frame's.
    EXPECT_EQ(frameNumber(store->frameAt(3 * SourceStep + 1, QRectF(0, 0, 1, 1))), 3);
    EXPECT_EQ(frameNumber(store->frameAt(4 * SourceStep - 1, QRectF(0, 0, 1, 1))), 4);
    EXPECT_EQ(frameNumber(store->frameAt(4 * SourceStep - SourceStep / 2, QRectF(0, 0, 1, 1))), 3);
    EXPECT_EQ(frameNumber(store->frameAt(3 * SourceStep, QRectF(0, 0, 1, 1))), 3);
    EXPECT_EQ(frameNumber(store->frameAt(99 * SourceStep, QRectF(0, 0, 1, 1))), 9);
    // Inside the range: nothing to do.
    EXPECT_EQ(store->start("clip.mp4", frames(10), SourceStep, 5 * SourceStep), 1);
    store.reset();

    // The file alone tells it all again.
    revvideosource again(path());
    ASSERT_TRUE(again.openFile());
    EXPECT_EQ(again.firstTime(), 0);
    EXPECT_EQ(again.lastTime(), 9 * SourceStep);
    EXPECT_EQ(again.frameCount(), 10);
    EXPECT_EQ(frameNumber(again.frameAt(7 * SourceStep, QRectF(0, 0, 1, 1))), 7);
}

TEST_F(RevStore, OverlappingRangesAddFramesAndDisjointOnesStartAfresh)
{
    auto store = produced(36, 0, 9 * SourceStep);
    EXPECT_EQ(store->start("clip.mp4", frames(36), 5 * SourceStep, 14 * SourceStep), 0);
    store->waitUntilIdle();
    EXPECT_EQ(store->frameCount(), 15);
    EXPECT_TRUE(store->covers(5 * SourceStep, 14 * SourceStep));
    EXPECT_EQ(store->start("clip.mp4", frames(36), 30 * SourceStep, 34 * SourceStep), 0);
    store->waitUntilIdle();
    EXPECT_EQ(store->frameCount(), 5);
    EXPECT_EQ(frameNumber(store->frameAt(0, QRectF(0, 0, 1, 1))), 30);
    // From the end of the media on there is nothing to make.
    EXPECT_EQ(store->start("clip.mp4", frames(36), 36 * SourceStep, 50 * SourceStep), 0);
    store->waitUntilIdle();
    EXPECT_FALSE(store->covers(36 * SourceStep, 50 * SourceStep));
    EXPECT_EQ(store->frameCount(), 5);
}

TEST_F(RevStore, CancelOrAReaderThatDoesNotOpenRecordsNoRange)
{
    auto store = produced(20, 0, 9 * SourceStep);
    revvideosource *raw = store.get();
    // Cancelled at frame 12 of a longer range: the recorded range stays as it was.
    EXPECT_EQ(store->start("clip.mp4",
                           frames(20, QSize(64, 36), true,
                                  [raw](int i) {
                                      if (i == 12)
                                          raw->cancel();
                                  }),
                           5 * SourceStep, 19 * SourceStep),
              0);
    store->waitUntilIdle();
    EXPECT_EQ(store->firstTime(), 0);
    EXPECT_EQ(store->lastTime(), 9 * SourceStep);
    EXPECT_FALSE(store->covers(5 * SourceStep, 19 * SourceStep));
    EXPECT_EQ(store->frameCount(), 13); // frame 12 was on its way when the cancel came

    revvideosource fresh(path("other.rev"));
    ASSERT_TRUE(fresh.openFile());
    EXPECT_EQ(fresh.start("clip.mp4", frames(20, QSize(64, 36), false), 0, 9 * SourceStep), 0);
    fresh.waitUntilIdle();
    EXPECT_FALSE(fresh.covers(0, 9 * SourceStep));
    EXPECT_EQ(fresh.firstTime(), revvideosource::NoTime);
}

TEST_F(RevStore, CutsTheCropOutOfTheFrame)
{
    auto store = std::make_unique<revvideosource>(path());
    ASSERT_TRUE(store->openFile());
    ASSERT_EQ(store->start("clip.mp4", frames(2, QSize(960, 540)), 0, SourceStep), 0);
    store->waitUntilIdle();
    const QImage part = store->frameAt(0, QRectF(0.25, 0.25, 0.5, 0.5));
    EXPECT_EQ(part.size(), QSize(480, 270));
    EXPECT_EQ(frameNumber(part), 0);
}

TEST_F(RevStore, AShortWriteIsCutBack)
{
    // The file may not grow past the header and two and a half records: writes past it fail.
    auto store = produced(1, 0, SourceStep);
    const qint64 oneRecord = QFileInfo(path()).size() - 20;
    store.reset();
    QFile::remove(path());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = rlim_t(20 + oneRecord * 5 / 2);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    store = produced(6, 0, 5 * SourceStep);
    setrlimit(RLIMIT_FSIZE, &old);
    // The frames that fitted are whole and readable; nothing of the others is left.
    EXPECT_EQ(store->frameCount(), 2);
    EXPECT_EQ(QFileInfo(path()).size(), 20 + 2 * oneRecord);
    store.reset();
    revvideosource again(path());
    ASSERT_TRUE(again.openFile());
    EXPECT_EQ(again.frameCount(), 2);
}

TEST_F(RevStore, TornOrHostileFilesAreReadUpToTheLastWholeRecord)
{
    {
        revvideosource small(path());
        ASSERT_TRUE(small.openFile());
        ASSERT_EQ(small.start("clip.mp4", frames(3, QSize(16, 16)), 0, 2 * SourceStep), 0);
        small.waitUntilIdle();
    }
    const QByteArray valid = readReversedFile(path());
    // The records' ends, from the lengths in the file.
    QVector<int> ends;
    for (int at = 20; at + 12 <= valid.size();) {
        at += 12 + qFromLittleEndian<qint32>(valid.constData() + at + 8);
        ends << at;
    }
    ASSERT_EQ(ends.size(), 3);
    ASSERT_EQ(ends.last(), valid.size());

    auto wholeRecords = [&](const QByteArray &data, bool decode) {
        writeReversedFile(path("torn.rev"), data);
        revvideosource store(path("torn.rev"));
        EXPECT_TRUE(store.openFile());
        const int count = store.frameCount();
        // Writers append in any order: whichever records are whole, the one served decodes.
        if (decode && count > 0) {
            EXPECT_FALSE(store.frameAt(0, QRectF(0, 0, 1, 1)).isNull());
        }
        return count;
    };
    for (int cut = 0; cut <= valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(wholeRecords(valid.left(cut), ends.contains(cut)),
                  int(std::count_if(ends.begin(), ends.end(), [&](int end) { return end <= cut; })));
    }
    // The second record's length: negative, zero, far too large.
    for (const qint32 length : {-1, 0, std::numeric_limits<qint32>::max(), qint32(valid.size())}) {
        SCOPED_TRACE(length);
        QByteArray hostile = valid;
        qToLittleEndian<qint32>(length, hostile.data() + ends.at(0) + 8);
        EXPECT_EQ(wholeRecords(hostile, true), 1);
    }
    // A range whose end lies before its start covers nothing.
    QByteArray reversed = valid;
    qToLittleEndian<qint64>(5 * SourceStep, reversed.data() + 4);
    writeReversedFile(path("reversed.rev"), reversed);
    revvideosource store(path("reversed.rev"));
    ASSERT_TRUE(store.openFile());
    EXPECT_FALSE(store.covers(SourceStep, SourceStep));
    EXPECT_EQ(store.firstTime(), revvideosource::NoTime);
}

} // namespace
