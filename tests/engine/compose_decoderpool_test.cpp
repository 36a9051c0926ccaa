// The decoder pool on real files made by the ffmpeg program: readers handed on across the cut of a
// split scene, a missing file, frames arriving through the wake event, readers reused by the next
// clips of their files and let go once the clips have passed.

#include "engine/compose/decoderpool.h"
#include "foundation/propertykeys.h"
#include "tests/engine/composefixtures.h"
#include "tests/support/videoframes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

const Time poolSecond = Time::fromMsecs(1000);

class DecoderPoolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_video = s_dir->filePath(QStringLiteral("bars.mp4"));
        s_flipped = s_dir->filePath(QStringLiteral("flipped.mp4"));
        s_upsideDown = s_dir->filePath(QStringLiteral("upsidedown.mp4"));
        s_negative = s_dir->filePath(QStringLiteral("negative.mp4"));
        s_made = kvtest::makeVideo(s_video, QStringLiteral("testsrc2")) &&
                 kvtest::makeVideo(s_flipped, QStringLiteral("testsrc2"), QStringLiteral("hflip")) &&
                 kvtest::makeVideo(s_upsideDown, QStringLiteral("testsrc2"), QStringLiteral("vflip")) &&
                 kvtest::makeVideo(s_negative, QStringLiteral("testsrc2"), QStringLiteral("negate"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_made) << "ffmpeg could not make the test video"; }

    // The first and the second half of the 2 s video as two scenes one after the other.
    static DocClipPtr half(int index)
    {
        return kvtest::composeClip(Enums::VideoClip, s_video, poolSecond * index, poolSecond,
                                   {{PropertyKeys::LeftTrimSize, QVariant::fromValue(poolSecond * index)},
                                    {PropertyKeys::RightTrimSize, QVariant::fromValue(poolSecond * (1 - index))}},
                                   {{PropertyKeys::Duration, QVariant::fromValue(poolSecond * 2)}});
    }

    static QHash<QString, DocClipPtr> table(std::initializer_list<DocClipPtr> clips)
    {
        QHash<QString, DocClipPtr> result;
        for (const DocClipPtr &clip : clips)
            result.insert(clip->uuid(), clip);
        return result;
    }

    std::shared_ptr<WinEvent> m_wake = WinEvent::create();
    decoderpool m_pool{m_wake, nullptr, true};

    static QTemporaryDir *s_dir;
    static QString s_video;
    static QString s_flipped;
    static QString s_upsideDown;
    static QString s_negative;
    static bool s_made;
};

QTemporaryDir *DecoderPoolTest::s_dir = nullptr;
QString DecoderPoolTest::s_video;
QString DecoderPoolTest::s_flipped;
QString DecoderPoolTest::s_upsideDown;
QString DecoderPoolTest::s_negative;
bool DecoderPoolTest::s_made = false;

} // namespace

TEST_F(DecoderPoolTest, TheRequestedFrameArrivesThroughTheWakeEvent)
{
    const DocClipPtr clip = half(0);
    const Time position = Time::fromMsecs(500);
    EXPECT_TRUE(m_pool.update(table({clip}), position));
    ASSERT_TRUE(m_wake->wait(20000));

    VideoSample sample;
    int status = -1;
    QSize nativeSize;
    int rotation = -1;
    EXPECT_TRUE(m_pool.frame(clip->uuid(), clip->mediaTimeAt(position), &sample, &status, &nativeSize, &rotation));
    EXPECT_EQ(status, decoderpool::FrameReady);
    EXPECT_TRUE(sample);
    EXPECT_EQ(nativeSize, QSize(320, 180));
    EXPECT_EQ(rotation, 0);

    // The same request again starts no job; a frame that is not the one asked for is not exact.
    EXPECT_FALSE(m_pool.update(table({clip}), position));
    EXPECT_FALSE(m_pool.frame(clip->uuid(), clip->mediaTimeAt(position) + Time(1), &sample, &status));
    EXPECT_EQ(status, decoderpool::FrameReady);
    EXPECT_TRUE(sample);
}

TEST_F(DecoderPoolTest, AClipRolledAheadEntersWithItsReaderOpenAndItsFirstFrameDecoded)
{
    const DocClipPtr clip = half(1);
    const Time entry = Time::fromMsecs(1000);
    m_pool.preroll({{clip->uuid(), qMakePair(clip, clip->mediaTimeAt(entry))}});
    EXPECT_TRUE(m_pool.isPrerolling(clip->uuid()));
    EXPECT_FALSE(m_pool.hasSlot(clip->uuid()));
    ASSERT_TRUE(m_wake->wait(20000));

    // The entering pass starts no decode job: the frame asked for is there already.
    EXPECT_FALSE(m_pool.update(table({clip}), entry));
    VideoSample sample;
    int status = decoderpool::NoFrame;
    EXPECT_TRUE(m_pool.frame(clip->uuid(), clip->mediaTimeAt(entry), &sample, &status));
    EXPECT_EQ(status, decoderpool::FrameReady);
    EXPECT_TRUE(sample);
    EXPECT_EQ(m_pool.openedReaders(), 1);
    EXPECT_FALSE(m_pool.isPrerolling(clip->uuid()));
}

TEST_F(DecoderPoolTest, AClipNoLongerAboutToEnterLetsGoOfItsRolledReader)
{
    const DocClipPtr clip = half(1);
    m_pool.preroll({{clip->uuid(), qMakePair(clip, clip->mediaTimeAt(poolSecond))}});
    ASSERT_TRUE(m_pool.isPrerolling(clip->uuid()));
    m_pool.preroll({});
    EXPECT_FALSE(m_pool.isPrerolling(clip->uuid()));

    // Entering later opens a reader of its own.
    m_pool.update(table({clip}), poolSecond);
    EXPECT_TRUE(m_pool.reader(clip->uuid()));
    EXPECT_EQ(m_pool.openedReaders(), 2);
}

TEST_F(DecoderPoolTest, TheSecondSceneOfASplitFileTakesOverTheFirstScenesReader)
{
    const DocClipPtr first = half(0);
    const DocClipPtr second_ = half(1);
    m_pool.update(table({first}), Time::fromMsecs(900));
    const std::shared_ptr<mfreadervideo> reader = m_pool.reader(first->uuid());
    ASSERT_TRUE(reader);

    m_pool.update(table({second_}), Time::fromMsecs(1100));
    EXPECT_EQ(m_pool.reader(second_->uuid()), reader);
    EXPECT_FALSE(m_pool.hasSlot(first->uuid()));
    EXPECT_EQ(m_pool.openedReaders(), 1);
    EXPECT_EQ(m_pool.slotCount(), 1);
}

// An export composes one position while the readers already decode the next: the held frame
// still answers its own time after its reader went on to another clip.
TEST_F(DecoderPoolTest, AHeldFrameAnswersItsTimeAfterItsReaderMovedOn)
{
    const DocClipPtr first = half(0);
    const DocClipPtr second_ = half(1);
    const Time now = Time::fromMsecs(900);
    const Time next = Time::fromMsecs(1100);
    m_pool.update(table({first}), now);
    ASSERT_TRUE(m_wake->wait(20000));
    VideoSample current;
    int status = -1;
    ASSERT_TRUE(m_pool.frame(first->uuid(), first->mediaTimeAt(now), &current, &status));

    m_pool.holdFrames(table({first}), now);
    m_pool.update(table({second_}), next);
    ASSERT_TRUE(m_wake->wait(20000));
    EXPECT_FALSE(m_pool.hasSlot(first->uuid()));

    VideoSample held;
    QSize nativeSize;
    status = -1;
    EXPECT_TRUE(m_pool.frame(first->uuid(), first->mediaTimeAt(now), &held, &status, &nativeSize));
    EXPECT_EQ(held, current);
    EXPECT_EQ(status, decoderpool::FrameReady);
    EXPECT_EQ(nativeSize, QSize(320, 180));
    // Only for the time it answered.
    status = -1;
    EXPECT_FALSE(m_pool.frame(first->uuid(), first->mediaTimeAt(next), &held, &status));
    EXPECT_EQ(status, -1);

    VideoSample following;
    EXPECT_TRUE(m_pool.frame(second_->uuid(), second_->mediaTimeAt(next), &following, &status));
    EXPECT_TRUE(following);
    EXPECT_NE(following, current);
}

TEST_F(DecoderPoolTest, AMissingFileReportsItsStatusAndIsNeverOpened)
{
    const DocClipPtr clip =
        kvtest::composeClip(Enums::VideoClip, s_dir->filePath(QStringLiteral("gone.mp4")), Time(), poolSecond);
    EXPECT_FALSE(m_pool.update(table({clip}), Time()));
    EXPECT_FALSE(m_pool.update(table({clip}), Time::fromMsecs(100)));
    int status = decoderpool::NoFrame;
    VideoSample sample;
    EXPECT_FALSE(m_pool.frame(clip->uuid(), Time(), &sample, &status));
    EXPECT_EQ(status, decoderpool::FileMissing);
    EXPECT_FALSE(sample);
    EXPECT_TRUE(m_pool.hasSlot(clip->uuid()));
    EXPECT_EQ(m_pool.openedReaders(), 0);
}

TEST_F(DecoderPoolTest, AClipWithoutSlotLeavesTheStatusAlone)
{
    int status = 77;
    VideoSample sample;
    EXPECT_FALSE(m_pool.frame(QStringLiteral("{00000000-0000-0000-0000-000000000123}"), Time(), &sample, &status));
    EXPECT_EQ(status, 77);
}

TEST_F(DecoderPoolTest, AFileNoDecoderReadsReportsCannotDecode)
{
    const QString broken = s_dir->filePath(QStringLiteral("broken.mp4"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, broken, Time(), poolSecond);
    m_pool.update(table({clip}), Time());
    int status = decoderpool::NoFrame;
    VideoSample sample;
    EXPECT_FALSE(m_pool.frame(clip->uuid(), Time(), &sample, &status));
    EXPECT_EQ(status, decoderpool::CannotDecode);
}

TEST_F(DecoderPoolTest, AnEmptyPassReleasesEveryReader)
{
    const DocClipPtr clip = half(0);
    m_pool.update(table({clip}), Time());
    std::weak_ptr<mfreadervideo> reader = m_pool.reader(clip->uuid());
    ASSERT_FALSE(reader.expired());
    m_pool.update({}, Time());
    EXPECT_EQ(m_pool.slotCount(), 0);
    EXPECT_TRUE(reader.expired());
}

namespace {

// An edit of eight half-second clips taking turns between two files, each from its own place in
// its file, one every `step`: 500 ms is a cut, 400 ms a dissolve of 100 ms.
struct TurnsCase
{
    const char *name;
    int stepMs;
};

class DecoderPoolTurnsTest : public DecoderPoolTest, public ::testing::WithParamInterface<TurnsCase>
{
};

} // namespace

// The composer's steps through the edit: clips entering within the next second rolled ahead, the
// active ones updated, every frame waited for, and each clip's first frame compared with the ffmpeg
// program's decode of the same time. Two files need two readers however many clips use them, and once the
// clips have passed the pool holds no reader and the process no decoder of theirs.
TEST_P(DecoderPoolTurnsTest, ClipsOfTheSameFilesShareTwoReadersWhichGoOnceTheClipsHavePassed)
{
    const Time step = Time::fromMsecs(GetParam().stepMs);
    const Time length = Time::fromMsecs(500);
    const int leftTrimsMs[8] = {1000, 0, 500, 1500, 0, 1000, 1500, 500};
    QVector<DocClipPtr> clips;
    for (int i = 0; i < 8; ++i) {
        const Time leftTrim = Time::fromMsecs(leftTrimsMs[i]);
        clips.append(kvtest::composeClip(
            Enums::VideoClip, i % 2 ? s_flipped : s_video, step * i, length,
            {{PropertyKeys::LeftTrimSize, QVariant::fromValue(leftTrim)},
             {PropertyKeys::RightTrimSize, QVariant::fromValue(poolSecond * 2 - leftTrim - length)}},
            {{PropertyKeys::Duration, QVariant::fromValue(poolSecond * 2)}}));
    }
    const int decodersBefore = mfreadervideo::openDecoders();
    int mostDecoders = 0;
    const Time end = step * 7 + length;
    for (Time position; position < end; position += Time::fromMsecs(100)) {
        QHash<QString, QPair<DocClipPtr, Time>> upcoming;
        QHash<QString, DocClipPtr> active;
        for (const DocClipPtr &clip : qAsConst(clips)) {
            if (clip->clipPos() > position && clip->clipPos() <= position + poolSecond)
                upcoming.insert(clip->uuid(), qMakePair(clip, clip->mediaTimeAt(clip->clipPos())));
            else if (clip->clipPos() <= position && position < clip->clipEnd())
                active.insert(clip->uuid(), clip);
        }
        m_pool.update(active, position);
        m_pool.preroll(upcoming);
        for (const DocClipPtr &clip : qAsConst(active)) {
            const Time mediaTime = clip->mediaTimeAt(position);
            VideoSample sample;
            int status = decoderpool::NoFrame;
            while (!m_pool.frame(clip->uuid(), mediaTime, &sample, &status))
                ASSERT_TRUE(m_wake->wait(20000)) << "no frame at " << position.toMsecs() << " ms";
            ASSERT_TRUE(sample);
            // The first frame after a reader came to the clip: the one a hand-over could get wrong.
            if (position != clip->clipPos())
                continue;
            const QByteArray expected =
                kvtest::ffmpegFrameAt(clip->filePath(), double(mediaTime.ticks()) / Time::TicksPerSecond,
                                      kvtest::pixelFormatName(sample.get()));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(kvtest::packedFrame(sample.get()), expected)
                << qPrintable(clip->filePath()) << " at " << position.toMsecs() << " ms";
        }
        mostDecoders = std::max(mostDecoders, mfreadervideo::openDecoders() - decodersBefore);
    }
    EXPECT_EQ(m_pool.openedReaders(), 2);
    EXPECT_LE(mostDecoders, 2);

    m_pool.update({}, end);
    m_pool.preroll({});
    EXPECT_EQ(m_pool.heldReaders(), 0);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    EXPECT_EQ(mfreadervideo::openDecoders(), decodersBefore);
}

INSTANTIATE_TEST_SUITE_P(Edits, DecoderPoolTurnsTest,
                         ::testing::Values(TurnsCase{"Cuts", 500}, TurnsCase{"Dissolves", 400}),
                         [](const ::testing::TestParamInfo<TurnsCase> &info) { return std::string(info.param.name); });

// An edit that moves on to other files: four clips taking turns between two files, then four between
// two others, one every half second. Once the first files' clips have passed and none of theirs is
// about to enter, their readers are closed: the pool holds the readers of the two files in use and
// no more, while the edit goes on.
TEST_F(DecoderPoolTest, ReadersOfFilesTheEditHasLeftCloseWhileItGoesOn)
{
    const Time step = Time::fromMsecs(500);
    const QString files[8] = {s_video,      s_flipped,  s_video,      s_flipped,
                              s_upsideDown, s_negative, s_upsideDown, s_negative};
    QVector<DocClipPtr> clips;
    for (int i = 0; i < 8; ++i) {
        const Time leftTrim = Time::fromMsecs(250 * (i % 3));
        clips.append(
            kvtest::composeClip(Enums::VideoClip, files[i], step * i, step,
                                {{PropertyKeys::LeftTrimSize, QVariant::fromValue(leftTrim)},
                                 {PropertyKeys::RightTrimSize, QVariant::fromValue(poolSecond * 2 - leftTrim - step)}},
                                {{PropertyKeys::Duration, QVariant::fromValue(poolSecond * 2)}}));
    }
    // The first two files are last read by the fourth clip, and no clip after it reads them.
    const Time firstFilesLeft = clips[3]->clipEnd();
    // A reader of an earlier case closes when its last decode job ends.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    const int decodersBefore = mfreadervideo::openDecoders();
    int mostDecodersAfter = 0;
    int mostHeldAfter = 0;
    const Time end = clips.last()->clipEnd();
    for (Time position; position < end; position += Time::fromMsecs(100)) {
        QHash<QString, QPair<DocClipPtr, Time>> upcoming;
        QHash<QString, DocClipPtr> active;
        for (const DocClipPtr &clip : qAsConst(clips)) {
            if (clip->clipPos() > position && clip->clipPos() <= position + poolSecond)
                upcoming.insert(clip->uuid(), qMakePair(clip, clip->mediaTimeAt(clip->clipPos())));
            else if (clip->clipPos() <= position && position < clip->clipEnd())
                active.insert(clip->uuid(), clip);
        }
        m_pool.update(active, position);
        m_pool.preroll(upcoming);
        for (const DocClipPtr &clip : qAsConst(active)) {
            VideoSample sample;
            int status = decoderpool::NoFrame;
            while (!m_pool.frame(clip->uuid(), clip->mediaTimeAt(position), &sample, &status))
                ASSERT_TRUE(m_wake->wait(20000)) << "no frame at " << position.toMsecs() << " ms";
        }
        if (position < firstFilesLeft)
            continue;
        // Readers let go by the pool close once a running decode job ends.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
        mostDecodersAfter = std::max(mostDecodersAfter, mfreadervideo::openDecoders() - decodersBefore);
        mostHeldAfter = std::max(mostHeldAfter, m_pool.heldReaders());
    }
    EXPECT_EQ(m_pool.openedReaders(), 4);
    EXPECT_LE(mostHeldAfter, 2);
    EXPECT_LE(mostDecodersAfter, 2);

    m_pool.update({}, end);
    m_pool.preroll({});
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    EXPECT_EQ(mfreadervideo::openDecoders(), decodersBefore);
}

// An edit of short shots, each of its own file: four half-second clips, looked ahead of two seconds
// at every whole second as the frame-cache thread does. Readers are opened ahead only for the clips
// entering within a second of the next one (two), not for all four, and a passed clip's reader goes
// once no clip about to enter reads its file; every clip still enters with its exact first frame
// (against the ffmpeg program's decode of the same time), none opened while it enters.
TEST_F(DecoderPoolTest, AnEditOfShortShotsOfManyFilesOpensReadersAheadOnlyForTheNextClips)
{
    const Time step = Time::fromMsecs(500);
    const QString files[4] = {s_video, s_flipped, s_upsideDown, s_negative};
    QVector<DocClipPtr> clips;
    for (int i = 0; i < 4; ++i) {
        const Time leftTrim = Time::fromMsecs(500 * (i % 3));
        clips.append(
            kvtest::composeClip(Enums::VideoClip, files[i], step * i, step,
                                {{PropertyKeys::LeftTrimSize, QVariant::fromValue(leftTrim)},
                                 {PropertyKeys::RightTrimSize, QVariant::fromValue(poolSecond * 2 - leftTrim - step)}},
                                {{PropertyKeys::Duration, QVariant::fromValue(poolSecond * 2)}}));
    }
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    const int decodersBefore = mfreadervideo::openDecoders();
    int mostHeld = 0;
    int mostDecoders = 0;
    int openedOnEntry = 0;
    const Time end = clips.last()->clipEnd();
    for (Time position; position < end; position += Time::fromMsecs(100)) {
        QHash<QString, QPair<DocClipPtr, Time>> upcoming;
        QHash<QString, DocClipPtr> active;
        for (const DocClipPtr &clip : qAsConst(clips)) {
            if (clip->clipPos() > position && clip->clipPos() <= position + poolSecond * 2)
                upcoming.insert(clip->uuid(), qMakePair(clip, clip->mediaTimeAt(clip->clipPos())));
            else if (clip->clipPos() <= position && position < clip->clipEnd())
                active.insert(clip->uuid(), clip);
        }
        const int opened = m_pool.openedReaders();
        m_pool.update(active, position);
        // The first clip is opened as it enters: nothing looked ahead before it.
        if (position > Time())
            openedOnEntry += m_pool.openedReaders() - opened;
        if (position.ticks() % poolSecond.ticks() == 0)
            m_pool.preroll(upcoming);
        for (const DocClipPtr &clip : qAsConst(active)) {
            const Time mediaTime = clip->mediaTimeAt(position);
            VideoSample sample;
            int status = decoderpool::NoFrame;
            while (!m_pool.frame(clip->uuid(), mediaTime, &sample, &status))
                ASSERT_TRUE(m_wake->wait(20000)) << "no frame at " << position.toMsecs() << " ms";
            ASSERT_TRUE(sample);
            if (position != clip->clipPos())
                continue;
            const QByteArray expected =
                kvtest::ffmpegFrameAt(clip->filePath(), double(mediaTime.ticks()) / Time::TicksPerSecond,
                                      kvtest::pixelFormatName(sample.get()));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(kvtest::packedFrame(sample.get()), expected)
                << qPrintable(clip->filePath()) << " at " << position.toMsecs() << " ms";
        }
        // Readers let go by the pool close once a running decode job ends.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
        mostHeld = std::max(mostHeld, m_pool.heldReaders());
        mostDecoders = std::max(mostDecoders, mfreadervideo::openDecoders() - decodersBefore);
    }
    EXPECT_EQ(m_pool.openedReaders(), 4);
    EXPECT_EQ(openedOnEntry, 0);
    // The active clip's reader and those of the next two clips.
    EXPECT_LE(mostHeld, 3);
    EXPECT_LE(mostDecoders, 3);

    m_pool.update({}, end);
    m_pool.preroll({});
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
    EXPECT_EQ(mfreadervideo::openDecoders(), decodersBefore);
}
