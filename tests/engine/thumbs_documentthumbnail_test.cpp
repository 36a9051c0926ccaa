// The animated project thumbnail of the thumbnail generator: which positions its job asks the
// composer for, how the frames are published segment by segment and handed out in a loop, one job
// per project at a time, the release from another thread, and projects too short for a segment.
//
// The composer is a small recording source that draws each position's number into its picture, so
// a handed-out frame tells which position it shows. Waits are on the generator's job count and on
// events; nothing sleeps.

#include "document/document.h"
#include "engine/thumbs/idocumentframesource.h"
#include "engine/thumbs/mediaprocessorframesource.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/winevent.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/engine/stubframecomposer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

constexpr int ThumbWaitMs = 60000; // a hung job, not a slow one
constexpr std::int64_t ThumbStep = ThumbGenerator::FrameStepTicks;

// Records what the job asks and answers every position at once, with the position's index in the
// first pixel; a gate, when given, holds the first answer back until it is set.
struct ThumbRecorder
{
    QMutex lock;
    QVector<std::int64_t> asked;
    QVector<std::int64_t> seeks;
    QVector<QSize> boxes;
    std::shared_ptr<WinEvent> gate;
};

class RecordingSource : public IDocumentFrameSource
{
public:
    RecordingSource(std::shared_ptr<ThumbRecorder> recorder, const QSize &box)
        : m_recorder(std::move(recorder))
        , m_box(box)
    {
    }
    void seek(std::int64_t position) override
    {
        QMutexLocker lock(&m_recorder->lock);
        m_recorder->seeks.append(position);
    }
    QImage frameAt(std::int64_t position, bool &atEnd) override
    {
        atEnd = false;
        if (m_recorder->gate)
            m_recorder->gate->wait(ThumbWaitMs);
        QMutexLocker lock(&m_recorder->lock);
        m_recorder->asked.append(position);
        QImage frame(m_box, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::black);
        frame.setPixel(0, 0, QRgb(0xff000000u | quint32(m_recorder->asked.size())));
        return frame;
    }
    std::shared_ptr<WinEvent> frameEvent() const override { return m_composed; }

private:
    std::shared_ptr<ThumbRecorder> m_recorder;
    QSize m_box;
    std::shared_ptr<WinEvent> m_composed = WinEvent::create();
};

// A composer whose frames are held until the case opens it: until then every position is answered
// with no picture. It counts the questions per position and tells the case of each; the case sets
// its frame event as a composer's thread does after a pass.
struct HeldFrames
{
    // The standard library's lock, whose ordering the thread checker sees.
    std::mutex lock;
    bool open = false;
    bool atEnd = false;
    QMap<std::int64_t, int> asks;
    std::shared_ptr<WinEvent> asked = WinEvent::create();
    std::shared_ptr<WinEvent> composed = WinEvent::create();

    int asksOf(std::int64_t position)
    {
        std::lock_guard<std::mutex> locker(lock);
        return asks.value(position);
    }
    int allAsks()
    {
        std::lock_guard<std::mutex> locker(lock);
        int total = 0;
        for (const int n : qAsConst(asks))
            total += n;
        return total;
    }
};

class HeldSource : public IDocumentFrameSource
{
public:
    HeldSource(std::shared_ptr<HeldFrames> held, const QSize &box)
        : m_held(std::move(held))
        , m_box(box)
    {
    }
    void seek(std::int64_t) override {}
    QImage frameAt(std::int64_t position, bool &atEnd) override
    {
        QImage frame;
        {
            std::lock_guard<std::mutex> lock(m_held->lock);
            atEnd = m_held->atEnd;
            ++m_held->asks[position];
            if (m_held->open) {
                frame = QImage(m_box, QImage::Format_ARGB32_Premultiplied);
                frame.fill(Qt::black);
            }
        }
        m_held->asked->set();
        return frame;
    }
    std::shared_ptr<WinEvent> frameEvent() const override { return m_held->composed; }

private:
    std::shared_ptr<HeldFrames> m_held;
    QSize m_box;
};

std::unique_ptr<Document> projectOf(std::int64_t durationTicks, double aspectRatio = 16.0 / 9.0)
{
    auto document = std::make_unique<Document>(DocType::Pro, aspectRatio);
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(QStringLiteral("/media/photo.jpg"));
    photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 360));
    document->libraryModel()->mergeItems({photo});
    document->createClip(Enums::PhotoClip, document->mainVideoTrack(true), photo.uuid, Time(0), Time(durationTicks));
    return document;
}

class DocumentThumbnail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_generator = std::make_unique<ThumbGenerator>(nullptr, nullptr);
        m_generator->setDocumentFrameSourceFactory([recorder = m_recorder](Document *, const QSize &box, int) {
            {
                QMutexLocker lock(&recorder->lock);
                recorder->boxes.append(box);
            }
            return std::make_unique<RecordingSource>(recorder, box);
        });
    }

    QVector<std::int64_t> asked() const
    {
        QMutexLocker lock(&m_recorder->lock);
        return m_recorder->asked;
    }

    std::shared_ptr<ThumbRecorder> m_recorder = std::make_shared<ThumbRecorder>();
    std::unique_ptr<ThumbGenerator> m_generator;
};

TEST_F(DocumentThumbnail, AMinuteGetsSixSegmentsOfTwelveFramesTenSecondsApart)
{
    const auto project = projectOf(60 * Time::TicksPerSecond);
    ASSERT_EQ(project->graphicalDuration().ticks(), 60 * Time::TicksPerSecond);
    m_generator->requestDocumentThumbnail(project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));

    QVector<std::int64_t> expected;
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 12; ++i)
            expected.append(k * 107333326 + i * ThumbStep);
    }
    EXPECT_EQ(asked(), expected);
    EXPECT_EQ(m_generator->documentFramesRendered(), ThumbGenerator::ProjectFrameCount);
    ASSERT_EQ(m_recorder->boxes.size(), 1);
    EXPECT_EQ(m_recorder->boxes[0], QSize(960, 540));

    // Handed out in a loop from the second frame on.
    QVector<quint32> shown;
    for (int i = 0; i < ThumbGenerator::ProjectFrameCount + 1; ++i)
        shown.append(m_generator->nextDocumentFrame().pixel(0, 0) & 0xffffffu);
    EXPECT_EQ(shown.first(), 2u);
    EXPECT_EQ(shown[70], 72u);
    EXPECT_EQ(shown[71], 1u);
    EXPECT_EQ(shown[72], 2u);

    // Complete: asking again starts nothing.
    m_generator->requestDocumentThumbnail(project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    EXPECT_EQ(m_recorder->boxes.size(), 1);
}

struct ShortCase
{
    const char *name;
    std::int64_t durationTicks;
    int frames;
};

class ShortProject : public DocumentThumbnail, public ::testing::WithParamInterface<ShortCase>
{
};

TEST_P(ShortProject, OnlyWholeSegmentsArePublished)
{
    const auto project = projectOf(GetParam().durationTicks);
    m_generator->requestDocumentThumbnail(project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    EXPECT_EQ(m_generator->documentFramesRendered(), GetParam().frames);
    EXPECT_EQ(m_generator->nextDocumentFrame().isNull(), GetParam().frames == 0);
}

INSTANTIATE_TEST_SUITE_P(DocumentThumbnail, ShortProject,
                         ::testing::Values(ShortCase{"elevenPositions", 7333326, 0},
                                           ShortCase{"twelvePositions", 7333327, 12},
                                           ShortCase{"twoSeconds", 20000000, 12}),
                         [](const auto &info) { return std::string(info.param.name); });

// A two-second project: one whole segment of twelve positions, then five of an unfinished one.
constexpr int TwoSecondPositions = 17;

class HeldDocumentThumbnail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_generator = std::make_unique<ThumbGenerator>(nullptr, nullptr);
        m_generator->setDocumentFrameSourceFactory(
            [held = m_held](Document *, const QSize &box, int) { return std::make_unique<HeldSource>(held, box); });
    }

    std::shared_ptr<HeldFrames> m_held = std::make_shared<HeldFrames>();
    std::unique_ptr<ThumbGenerator> m_generator;
    std::unique_ptr<Document> m_project = projectOf(2 * Time::TicksPerSecond);
};

TEST_F(HeldDocumentThumbnail, AFrameNotMadeYetIsAskedForAgainOnlyWhenTheComposerHasWorked)
{
    m_generator->setDocumentFrameWaitMs(ThumbWaitMs, ThumbWaitMs);
    m_generator->requestDocumentThumbnail(m_project.get());
    ASSERT_TRUE(m_held->asked->wait(ThumbWaitMs));
    {
        std::lock_guard<std::mutex> lock(m_held->lock);
        m_held->open = true;
    }
    m_held->composed->set();
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));

    EXPECT_EQ(m_held->asksOf(0), 2) << "once before the frame was made, once after the composer's pass";
    EXPECT_EQ(m_held->allAsks(), TwoSecondPositions + 1) << "every later position was ready when asked";
    EXPECT_EQ(m_generator->documentFramesRendered(), 12);
}

TEST_F(HeldDocumentThumbnail, TheGeneratorsEndWakesAJobWaitingForAFrame)
{
    m_generator->setDocumentFrameWaitMs(ThumbWaitMs, ThumbWaitMs);
    m_generator->requestDocumentThumbnail(m_project.get());
    ASSERT_TRUE(m_held->asked->wait(ThumbWaitMs));
    // The destructor waits for the job, which would otherwise wait out its limit (longer than the
    // case may run).
    m_generator.reset();
    EXPECT_EQ(m_held->allAsks(), 1);
}

struct SilentComposerCase
{
    const char *name;
    bool atEnd;
    int waitMs;
    int atEndWaitMs;
};

class SilentComposer : public HeldDocumentThumbnail, public ::testing::WithParamInterface<SilentComposerCase>
{
};

// A composer that never makes a frame: its own limit (in the middle, or at the project's end) ends
// each position's wait and the job ends with no frames; the other limit, longer than the case may
// run, is never waited out.
TEST_P(SilentComposer, EachPositionWaitsItsLimitAndTheJobEndsWithoutFrames)
{
    {
        std::lock_guard<std::mutex> lock(m_held->lock);
        m_held->atEnd = GetParam().atEnd;
    }
    m_generator->setDocumentFrameWaitMs(GetParam().waitMs, GetParam().atEndWaitMs);
    m_generator->requestDocumentThumbnail(m_project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    EXPECT_EQ(m_generator->documentFramesRendered(), 0);
    EXPECT_EQ(m_held->allAsks(), TwoSecondPositions);
}

INSTANTIATE_TEST_SUITE_P(DocumentThumbnail, SilentComposer,
                         ::testing::Values(SilentComposerCase{"inTheMiddle", false, 0, ThumbWaitMs},
                                           SilentComposerCase{"atTheEnd", true, ThumbWaitMs, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentThumbnailBox, TheShorterSideIs540)
{
    EXPECT_EQ(ThumbGenerator::documentBoxSize(16.0 / 9.0), QSize(960, 540));
    EXPECT_EQ(ThumbGenerator::documentBoxSize(1.0), QSize(540, 540));
    EXPECT_EQ(ThumbGenerator::documentBoxSize(9.0 / 16.0), QSize(303, 540));
}

TEST_F(DocumentThumbnail, ASecondRequestWhileTheJobRunsStartsNoSecondJob)
{
    m_recorder->gate = WinEvent::create(WinEvent::Reset::Manual);
    const auto project = projectOf(10 * Time::TicksPerSecond);
    m_generator->requestDocumentThumbnail(project.get());
    m_generator->requestDocumentThumbnail(project.get());
    m_recorder->gate->set();
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    EXPECT_EQ(m_recorder->boxes.size(), 1);
}

TEST_F(DocumentThumbnail, AReleaseFromAnotherThreadDropsTheFramesAndTheNextRequestStartsOver)
{
    const auto project = projectOf(20 * Time::TicksPerSecond);
    m_generator->setReleaseDelayMs(0);
    m_generator->requestDocumentThumbnail(project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    ASSERT_GT(m_generator->documentFramesRendered(), 0);

    std::thread exportThread([this] { m_generator->releaseDocumentThumbnail(); });
    exportThread.join();
    EXPECT_TRUE(m_generator->nextDocumentFrame().isNull()); // no longer cycling
    QDeadlineTimer deadline(ThumbWaitMs);
    while (m_generator->documentFramesRendered() != 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(m_generator->documentFramesRendered(), 0);

    const int firstRun = asked().size();
    m_generator->requestDocumentThumbnail(project.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    ASSERT_EQ(asked().size(), 2 * firstRun);
    EXPECT_EQ(asked()[firstRun], 0);
}

TEST_F(DocumentThumbnail, AnotherProjectReplacesTheFrames)
{
    const auto first = projectOf(20 * Time::TicksPerSecond);
    const auto second = projectOf(2 * Time::TicksPerSecond, 1.0);
    m_generator->requestDocumentThumbnail(first.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    m_generator->requestDocumentThumbnail(second.get());
    ASSERT_TRUE(m_generator->waitUntilIdle(ThumbWaitMs));
    EXPECT_EQ(m_generator->documentFramesRendered(), 12);
    EXPECT_EQ(m_generator->nextDocumentFrame().size(), QSize(540, 540));
}

TEST(DocumentThumbnailThroughMediaProcessor, AMinuteIsComposedAtTheThumbnailPositions)
{
    // A real media processor in encoding mode; the stand-in composer paints each picture in a
    // colour that encodes the position it was composed for.
    ThumbGenerator generator(nullptr, nullptr);
    generator.setDocumentFrameSourceFactory([](Document *document, const QSize &box, int) {
        return std::make_unique<mediaprocessorframesource>(std::make_shared<StubFrameComposer>(), document, box);
    });
    const auto project = projectOf(60 * Time::TicksPerSecond);
    generator.requestDocumentThumbnail(project.get());
    ASSERT_TRUE(generator.waitUntilIdle(ThumbWaitMs));
    ASSERT_EQ(generator.documentFramesRendered(), ThumbGenerator::ProjectFrameCount);

    QVector<qint64> expected;
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < 12; ++i)
            expected.append((k * 107333326 + i * ThumbStep) / Time::TicksPerMsec);
    }
    QVector<qint64> shown;
    for (int i = 0; i < ThumbGenerator::ProjectFrameCount; ++i)
        shown.append(StubFrameComposer::millisecondsOf(generator.nextDocumentFrame()));
    // Handed out from the second frame on.
    std::rotate(shown.begin(), shown.end() - 1, shown.end());
    EXPECT_EQ(shown, expected);
}

} // namespace
