// The decoder pool on real files made by the ffmpeg program: readers handed on across the cut of a
// split scene, a missing file, frames arriving through the wake event.

#include "engine/compose/decoderpool.h"
#include "foundation/propertykeys.h"
#include "tests/engine/composefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const Time second = Time::fromMsecs(1000);

class DecoderPoolTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_video = s_dir->filePath(QStringLiteral("bars.mp4"));
        s_made = kvtest::makeVideo(s_video, QStringLiteral("testsrc2"));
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
        return kvtest::composeClip(Enums::VideoClip, s_video, second * index, second,
                                   {{PropertyKeys::LeftTrimSize, QVariant::fromValue(second * index)},
                                    {PropertyKeys::RightTrimSize, QVariant::fromValue(second * (1 - index))}},
                                   {{PropertyKeys::Duration, QVariant::fromValue(second * 2)}});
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
    static bool s_made;
};

QTemporaryDir *DecoderPoolTest::s_dir = nullptr;
QString DecoderPoolTest::s_video;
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
    m_pool.preroll({{clip->uuid(), qMakePair(clip, clip->mediaTimeAt(second))}});
    ASSERT_TRUE(m_pool.isPrerolling(clip->uuid()));
    m_pool.preroll({});
    EXPECT_FALSE(m_pool.isPrerolling(clip->uuid()));

    // Entering later opens a reader of its own.
    m_pool.update(table({clip}), second);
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
        kvtest::composeClip(Enums::VideoClip, s_dir->filePath(QStringLiteral("gone.mp4")), Time(), second);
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
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, broken, Time(), second);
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
