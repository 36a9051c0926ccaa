#include "engine/mediaprocessor.h"

#include "document/document.h"
#include "engine/cachestatemeter.h"
#include "engine/compose/rendercontext.h"
#include "engine/cropsourcestore.h"
#include "engine/winevent.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/engine/composefixtures.h"
#include "tests/engine/passwatch.h"
#include "tests/engine/stubframecomposer.h"
#include "tests/support/composedocument.h"
#include "tests/support/exportedframes.h"
#include "tests/support/manualclock.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace PK = PropertyKeys;

namespace {

constexpr qint64 ProcessorPeriod = 333333; // ticks, 30 frames a second
constexpr int Limit = 15;
const QSize FrameSize(32, 18);

Time processorSeconds(double value)
{
    return Time(qint64(value * Time::TicksPerSecond));
}

qint64 msOfFrame(int index)
{
    return index * ProcessorPeriod / Time::TicksPerMsec;
}

// A document with 10 s video clips on the main track and, when asked, one more on a track above.
struct ClipsProject
{
    ClipsProject()
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(QStringLiteral("/media/item.mp4"));
        item.properties.insert(PK::Duration, QVariant::fromValue(processorSeconds(10)));
        doc.libraryModel()->mergeItems({item});
        mainTrack = doc.mainVideoTrack(false);
    }

    QString addClip(double startSeconds, bool upperTrack = false)
    {
        const QString track = upperTrack ? doc.addTrack(Enums::VideoTrack, QString()) : mainTrack;
        return doc.createClip(Enums::VideoClip, track, item.uuid, processorSeconds(startSeconds), Time(), {});
    }

    Document doc;
    MediaLibraryItem item;
    QString mainTrack;
};

class MediaProcessorTest : public ::testing::Test
{
protected:
    MediaProcessorTest()
    {
        // Each read is a second later, so the pause after a render-now never holds pre-rendering.
        auto ms = std::make_shared<std::atomic<qint64>>(0);
        processor.setMillisecondSource([ms] { return ms->fetch_add(1000); });
        processor.setPassObserver(watch.observer());
        processor.setClock(clock);
        QObject::connect(
            &processor, &mediaprocessor::hasNewFrame, &processor, [this] { newFrames.fetch_add(1); },
            Qt::DirectConnection);
        QObject::connect(
            &processor, &mediaprocessor::longtermOperationEvent, &processor,
            [this](ZEPCore::LongtermOperationType type, int arg) {
                std::lock_guard<std::mutex> lock(m_eventsLock);
                m_longterm.push_back({type, arg});
            },
            Qt::DirectConnection);
    }
    ~MediaProcessorTest() override { processor.shutdown(); }

    void start(Document *document, int queueLimit = Limit, bool exporting = false)
    {
        processor.initialize(composer, FrameSize, queueLimit, exporting);
        processor.setFramePeriod(ProcessorPeriod);
        processor.setDocument(document);
    }

    bool waitUntil(const std::function<bool()> &condition) { return watch.waitUntil(condition); }

    qint64 frontMs()
    {
        const std::shared_ptr<QImage> front = processor.frontFrame();
        const qint64 ms = front ? StubFrameComposer::millisecondsOf(*front) : -2;
        processor.releaseFrontFrame();
        return ms;
    }

    // Starts playing and waits for a full queue (frames 0 to 14 after the first render at 0).
    void playUntilFull()
    {
        ASSERT_TRUE(waitUntil([&] { return newFrames.load() >= 1; }));
        processor.play();
        // Paused, the frames after the first picture may have filled the queue already.
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit && clock->isRunning(); }));
    }

    struct Longterm
    {
        ZEPCore::LongtermOperationType type;
        int arg;
        bool operator==(const Longterm &other) const { return type == other.type && arg == other.arg; }
    };
    // A deep copy: implicitly shared Qt containers would hand the thread's next append a block the
    // test still reads.
    std::vector<Longterm> longterm()
    {
        std::lock_guard<std::mutex> lock(m_eventsLock);
        return m_longterm;
    }

    ClipsProject project;
    // A second document, for cases that change documents; like the first it outlives the thread.
    ClipsProject nextProject;
    std::shared_ptr<StubFrameComposer> composer = std::make_shared<StubFrameComposer>();
    std::shared_ptr<kvtest::ManualClock> clock = std::make_shared<kvtest::ManualClock>();
    PassWatch watch;
    mediaprocessor processor;
    std::atomic<int> newFrames{0};

private:
    std::mutex m_eventsLock;
    std::vector<Longterm> m_longterm;
};

TEST_F(MediaProcessorTest, SeekIntoTheQueueWhilePausedShowsTheQueuedFrameWithoutComposing)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    processor.pause();
    const int composed = composer->composeCalls.load();
    const int announced = newFrames.load();

    processor.setCurrentPosition(5 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] { return frontMs() == msOfFrame(5); }));
    ASSERT_TRUE(watch.waitPasses(2));
    EXPECT_EQ(composer->composeCalls.load(), composed);
    EXPECT_EQ(newFrames.load(), announced);
    EXPECT_EQ(processor.queuedFrames(), Limit);
    EXPECT_LE(processor.bufferCount(), Limit + 1);
}

// A paused seek among the queued frames shows the frame whose time holds the position, as playing
// would at that time, and the position reported presented is that frame's: the page's position and
// its picture agree. Playing on from there starts the clock at the position sought and presents each
// frame after it once, in order.
TEST_F(MediaProcessorTest, ASeekAmongTheQueuedFramesPresentsTheFrameHoldingThePositionAndPlaysOnFromIt)
{
    constexpr int Sought = 5;
    const struct
    {
        const char *name;
        qint64 position;
    } cases[] = {
        {"at the frame's start", Sought * ProcessorPeriod},
        {"inside the frame", Sought * ProcessorPeriod + ProcessorPeriod / 2},
        {"at the frame's last tick", (Sought + 1) * ProcessorPeriod - 1},
    };
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    processor.pause(); // frames 0 to 14 queued, none presented yet

    for (const auto &seek : cases) {
        SCOPED_TRACE(seek.name);
        const int composed = composer->composeCalls.load();
        processor.setCurrentPosition(seek.position);
        ASSERT_TRUE(waitUntil([&] { return processor.presentedPosition() == Sought * ProcessorPeriod; }));
        ASSERT_TRUE(watch.waitPasses(2));
        EXPECT_EQ(frontMs(), msOfFrame(Sought));
        EXPECT_EQ(processor.presentedPosition(), Sought * ProcessorPeriod);
        EXPECT_EQ(composer->composeCalls.load(), composed) << "shown from the queue";
        EXPECT_EQ(processor.queuedFrames(), Limit) << "the queue kept for playing on";
        processor.setCurrentPosition(2 * ProcessorPeriod); // back to another queued frame
        ASSERT_TRUE(waitUntil([&] { return processor.presentedPosition() == 2 * ProcessorPeriod; }));
        EXPECT_EQ(frontMs(), msOfFrame(2));
    }

    const qint64 from = cases[1].position;
    processor.setCurrentPosition(from);
    ASSERT_TRUE(waitUntil([&] { return processor.presentedPosition() == Sought * ProcessorPeriod; }));
    processor.play();
    ASSERT_TRUE(waitUntil([&] { return clock->isRunning(); }));
    EXPECT_EQ(clock->time(), from) << "the clock starts at the position sought";
    QVector<qint64> shown;
    for (qint64 time = from; time < Limit * ProcessorPeriod; time += ProcessorPeriod / 4) {
        processor.presentAt(time);
        const qint64 due = time / ProcessorPeriod * ProcessorPeriod;
        ASSERT_EQ(processor.presentedPosition(), due) << "at " << time;
        ASSERT_EQ(frontMs(), due / Time::TicksPerMsec) << "at " << time;
        if (shown.isEmpty() || shown.last() != due)
            shown.append(due);
        if (processor.queuedFrames() < Limit / 2) {
            ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
        }
    }
    ASSERT_EQ(shown.size(), Limit - Sought);
    for (int frame = 0; frame < shown.size(); ++frame)
        EXPECT_EQ(shown[frame], (Sought + frame) * ProcessorPeriod);
    EXPECT_EQ(processor.starvedPresents(), 0);
}

TEST_F(MediaProcessorTest, SeekBeforeEveryQueuedFrameEmptiesTheQueueAndRendersAtOnce)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    processor.presentAt(5 * ProcessorPeriod); // frames 0 to 4 are gone, 5 is shown
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
    processor.pause();
    ASSERT_EQ(processor.firstQueuedPosition(), 6 * ProcessorPeriod);

    processor.setCurrentPosition(2 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 2; }));
    EXPECT_EQ(frontMs(), msOfFrame(2));
    // Paused, the frames that follow are composed ahead from the position sought, none before it.
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
    EXPECT_EQ(processor.firstQueuedPosition(), 2 * ProcessorPeriod);
    EXPECT_LE(processor.bufferCount(), Limit + 1);
}

// Paused after a seek, half a second of the frames that follow is composed ahead (15 at 30 frames
// a second), not the whole queue; a seek among them composes its own picture and the frames after
// it, so that playing from there shows the frames of the position sought, as a seek does anywhere.
TEST_F(MediaProcessorTest, PausedAfterASeekHalfASecondIsComposedAheadAndASeekAmongItStartsAfresh)
{
    constexpr int QueueLimit = 30;
    constexpr int HalfASecond = 15;
    project.addClip(0);
    start(&project.doc, QueueLimit);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    processor.setCurrentPosition(3 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] {
        return processor.queuedFrames() == HalfASecond && processor.firstQueuedPosition() == 3 * ProcessorPeriod;
    }));
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_EQ(processor.queuedFrames(), HalfASecond);
    EXPECT_EQ(processor.firstQueuedPosition(), 3 * ProcessorPeriod);
    const int composed = composer->composeCalls.load();

    // 5.5 frames further: among the frames decoded ahead, but off their grid.
    const qint64 target = 8 * ProcessorPeriod + ProcessorPeriod / 2;
    processor.setCurrentPosition(target);
    ASSERT_TRUE(waitUntil([&] { return frontMs() == target / Time::TicksPerMsec; }));
    ASSERT_TRUE(waitUntil(
        [&] { return processor.queuedFrames() == HalfASecond && processor.firstQueuedPosition() == target; }));
    EXPECT_EQ(composer->composeCalls.load(), composed + 1 + HalfASecond) << "the picture, then the frames ahead";
    EXPECT_LE(processor.bufferCount(), HalfASecond + 1);

    // Playing from there starts at the position sought, frame after frame on its grid.
    processor.play();
    ASSERT_TRUE(waitUntil([&] { return clock->isRunning(); }));
    for (int frame = 0; frame < HalfASecond; ++frame) {
        processor.presentAt(target + frame * ProcessorPeriod);
        ASSERT_EQ(processor.presentedPosition(), target + frame * ProcessorPeriod) << "frame " << frame;
        ASSERT_EQ(frontMs(), (target + frame * ProcessorPeriod) / Time::TicksPerMsec) << "frame " << frame;
    }
}

// The export freezes the preview before it starts: a freeze asked while a frame is being composed
// ahead is answered when that one frame is done, and nothing more is composed until the thaw.
TEST_F(MediaProcessorTest, AFreezeWhileDecodingAheadIsAnsweredAfterTheFrameInHand)
{
    project.addClip(0);
    composer->setPreRenderBudget(0);
    start(&project.doc, 30);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    std::atomic<int> queuedAtAnswer{-1};
    QObject::connect(
        &processor, &mediaprocessor::frozen, &processor, [&] { queuedAtAnswer.store(processor.queuedFrames()); },
        Qt::DirectConnection);
    composer->setPreRenderBudget(3);
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 3; }));
    const auto gate = WinEvent::create(WinEvent::Reset::Manual);
    const auto entered = WinEvent::create();
    composer->setComposeGate(gate, entered);
    composer->setPreRenderBudget(-1);
    ASSERT_TRUE(entered->wait(10000)); // the fourth frame is in hand

    processor.freeze();
    gate->set();
    ASSERT_TRUE(waitUntil([&] { return queuedAtAnswer.load() >= 0; }));
    EXPECT_EQ(queuedAtAnswer.load(), 4);
    const int composed = composer->composeCalls.load();
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_EQ(composer->composeCalls.load(), composed);
    EXPECT_EQ(processor.queuedFrames(), 4);
    EXPECT_EQ(composer->releaseCalls.load(), 1);

    processor.unfreeze();
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 15; }));
}

TEST_F(MediaProcessorTest, PlayWithASeekAtTheEndStartsOverFromTheRangeStart)
{
    project.addClip(0);
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    processor.setCurrentPosition(3 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 2; }));

    // Frozen, the thread takes no seek, so the one at the end is still pending when play comes.
    processor.freeze();
    ASSERT_TRUE(waitUntil([&] { return processor.isFrozen(); }));
    processor.setCurrentPosition(processorSeconds(10).ticks());
    EXPECT_TRUE(processor.isAtEnd());
    EXPECT_EQ(clock->time(), processorSeconds(10).ticks());

    processor.play();
    EXPECT_EQ(clock->time(), 0);
    EXPECT_FALSE(processor.isAtEnd());
    processor.unfreeze();
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 3; }));
    EXPECT_EQ(frontMs(), msOfFrame(0));
}

TEST_F(MediaProcessorTest, DocumentOfZeroDurationTurnsTheFrontImageBlackWithoutComposing)
{
    project.addClip(0);
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    processor.setCurrentPosition(3 * ProcessorPeriod);
    // Paused, the frames that follow are composed ahead; the queue holds them all when it is full.
    ASSERT_TRUE(waitUntil([&] { return frontMs() == msOfFrame(3) && processor.queuedFrames() == Limit; }));
    const int composed = composer->composeCalls.load();

    ClipsProject &empty = nextProject; // no clips
    ASSERT_EQ(empty.doc.graphicalDuration().ticks(), 0);
    processor.setDocument(&empty.doc);
    ASSERT_TRUE(waitUntil([&] { return frontMs() == -1; }));
    ASSERT_TRUE(watch.waitPasses(2));
    EXPECT_EQ(composer->composeCalls.load(), composed);
}

TEST_F(MediaProcessorTest, TakeFrameGivesNothingWhileAThirdOfTheLimitOrFewerWait)
{
    project.addClip(0);
    composer->setPreRenderBudget(2);
    start(&project.doc, 6, true);
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 2; }));
    EXPECT_EQ(processor.takeFrame(0), nullptr); // frame 0 is due, but 2 is a third of 6

    composer->addPreRenderBudget(1);
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 3; }));
    const std::shared_ptr<QImage> frame = processor.takeFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(StubFrameComposer::millisecondsOf(*frame), msOfFrame(0));
    EXPECT_EQ(processor.queuedFrames(), 2);
    EXPECT_EQ(newFrames.load(), 0); // an export takes its frames, nothing is announced
}

TEST_F(MediaProcessorTest, PresentingBeyondTheQueueEmptiesItAndKeepsThePreviousPicture)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    composer->setPreRenderBudget(0);
    processor.presentAt(2 * ProcessorPeriod);
    EXPECT_EQ(frontMs(), msOfFrame(2));

    processor.presentAt(processorSeconds(100).ticks());
    EXPECT_EQ(processor.queuedFrames(), 0);
    EXPECT_EQ(processor.starvedPresents(), 1);
    EXPECT_EQ(frontMs(), msOfFrame(2));
    EXPECT_EQ(processor.presentedPosition(), 2 * ProcessorPeriod);
}

TEST_F(MediaProcessorTest, AStallThatEmptiesTheQueueHoldsTheClockAtThePictureOnScreen)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    ASSERT_TRUE(clock->isRunning());
    composer->setPreRenderBudget(0); // the thread stalls, as on a file that takes long to open

    clock->advanceMs(msOfFrame(14) + 1);
    processor.presentByClock();
    ASSERT_EQ(frontMs(), msOfFrame(14)); // the last queued frame
    clock->advanceMs(msOfFrame(1) + 1);
    processor.presentByClock();
    EXPECT_EQ(processor.starvedPresents(), 1);
    EXPECT_FALSE(clock->isRunning());
    EXPECT_EQ(clock->time(), 14 * ProcessorPeriod);

    // However long the stall lasts, the frames composed after it are shown in order, none skipped,
    // each at its own time: the clock goes on from the picture on screen.
    clock->advanceMs(1000);
    composer->setPreRenderBudget(-1);
    ASSERT_TRUE(waitUntil([&] { return clock->isRunning(); }));
    processor.presentByClock();
    EXPECT_EQ(frontMs(), msOfFrame(14));
    clock->advanceMs(msOfFrame(1) + 1);
    processor.presentByClock();
    EXPECT_EQ(frontMs(), msOfFrame(15));
    EXPECT_EQ(processor.presentedPosition(), 15 * ProcessorPeriod);
}

// The wall time the thread reads moves only when the test says, so that the rate at which frames
// are composed is the test's: they are let through one at a time, each at a time of the test's choice.
class MediaProcessorStartTest : public MediaProcessorTest
{
protected:
    MediaProcessorStartTest()
    {
        processor.setMillisecondSource([ms = m_wallMs] { return ms->load(); });
        // The thread's time moves only when the case moves it, so a pass asked for sees what an idle
        // pass 200 ms later would.
        watch.setNudge([composer = composer] { composer->wakeThread(); });
        project.addClip(0);
        composer->setPreRenderBudget(0);
    }

    // Shows the picture at 0 and plays from there, with pre-rendering held back by the budget,
    // once the pause after that picture is over.
    void playFromTheStart(int queueLimit = Limit)
    {
        seekPausedToTheStart(queueLimit);
        processor.play();
    }

    void seekPausedToTheStart(int queueLimit)
    {
        const int shown = newFrames.load();
        processor.pause();
        if (shown == 0)
            start(&project.doc, queueLimit);
        else
            processor.setCurrentPosition(0);
        ASSERT_TRUE(waitUntil([&] { return newFrames.load() == shown + 1; }));
        m_wallMs->fetch_add(1000);
    }

    // Lets `frames` frames be composed while paused, each gapMs after the one before.
    void decodeAhead(int frames, qint64 gapMs)
    {
        qint64 wallMs = m_wallMs->load();
        for (int frame = 0; frame < frames; ++frame) {
            composeOneAt(wallMs);
            wallMs += gapMs;
        }
    }

    // Lets one more frame be composed at the wall time given and waits until the thread has looked
    // at the clock after it.
    void composeOneAt(qint64 wallMs)
    {
        const int queued = processor.queuedFrames();
        m_wallMs->store(wallMs);
        composer->addPreRenderBudget(1);
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == queued + 1; }));
        ASSERT_TRUE(watch.waitPasses(2));
    }

    // How many frames were queued when the clock started, each composed gapMs after the one before.
    int framesWhenTheClockStarts(qint64 gapMs, int queueLimit = Limit)
    {
        qint64 wallMs = m_wallMs->load();
        const int before = processor.queuedFrames();
        for (int frames = before + 1; frames <= queueLimit; ++frames) {
            composeOneAt(wallMs);
            if (clock->isRunning())
                return frames;
            wallMs += gapMs;
        }
        return -1;
    }

private:
    std::shared_ptr<std::atomic<qint64>> m_wallMs = std::make_shared<std::atomic<qint64>>(0);
};

// Frames composed at least one and a half times as fast as they play (one every 33.3 ms) start the
// clock after the sixth: the queue grows while playing. Slower ones wait, as after a stall, until
// the queue is more than two-thirds full (limit 15: the 11th frame).
TEST_F(MediaProcessorStartTest, PlayStartsTheClockAfterSixFramesOnlyWhenTheyComeFastEnough)
{
    const struct
    {
        qint64 gapMs;
        int framesAtStart;
    } cases[] = {{0, 6}, {22, 6}, {23, 11}, {33, 11}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "a frame every " << c.gapMs << " ms");
        playFromTheStart();
        EXPECT_EQ(framesWhenTheClockStarts(c.gapMs), c.framesAtStart);
        EXPECT_EQ(clock->time(), 0) << "the clock starts at the first queued frame";
        processor.presentByClock();
        EXPECT_EQ(frontMs(), 0);
    }
}

// Paused after a seek, half a second of frames is composed ahead (15 at 30 frames a second, of a
// queue of 30 as the preview's). Play starts the clock on them at once when they came at least as
// fast as they are shown (the 15 within 14 x 33.3 ms of the first). A play pressed before they
// were all there goes on counting them up to 15 by the same measure, and meanwhile starts as any
// play does, after six more fast frames; slower ones wait for two-thirds of the queue (the 21st
// frame). Never later than a play from an empty queue.
TEST_F(MediaProcessorStartTest, PlayStartsAtOnceOnHalfASecondDecodedAheadFastEnough)
{
    constexpr int QueueLimit = 30;
    const struct
    {
        int ahead;
        qint64 aheadGapMs;
        qint64 gapMs;
        int framesAtStart;
    } cases[] = {{15, 0, 0, 15}, {15, 33, 40, 15}, {15, 34, 0, 21}, {15, 34, 40, 21}, {8, 0, 0, 14},
                 {8, 0, 40, 15}, {8, 34, 40, 21},  {0, 0, 0, 6},    {0, 0, 30, 15},   {0, 0, 40, 21}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " frames ahead, one every " << c.aheadGapMs
                                        << " ms, then one every " << c.gapMs << " ms");
        seekPausedToTheStart(QueueLimit);
        decodeAhead(c.ahead, c.aheadGapMs);
        if (c.ahead == 15) {
            composer->addPreRenderBudget(5);
            ASSERT_TRUE(watch.waitPasses(3));
            EXPECT_EQ(processor.queuedFrames(), 15) << "no more than half a second while paused";
            composer->setPreRenderBudget(0);
        }
        processor.play();
        ASSERT_TRUE(watch.waitPasses(2));
        const int framesAtStart =
            clock->isRunning() ? processor.queuedFrames() : framesWhenTheClockStarts(c.gapMs, QueueLimit);
        EXPECT_EQ(framesAtStart, c.framesAtStart);
        EXPECT_EQ(clock->time(), 0) << "the clock starts at the first queued frame";
        processor.presentByClock();
        EXPECT_EQ(frontMs(), 0);
    }
}

TEST_F(MediaProcessorStartTest, AfterAStallTheClockWaitsForTwoThirdsOfTheQueue)
{
    playFromTheStart();
    ASSERT_EQ(framesWhenTheClockStarts(0), 6);
    clock->advanceMs(msOfFrame(5) + 1);
    processor.presentByClock();
    ASSERT_EQ(frontMs(), msOfFrame(5));
    clock->advanceMs(msOfFrame(1) + 1); // past the six queued frames
    processor.presentByClock();
    ASSERT_EQ(processor.starvedPresents(), 1);
    ASSERT_FALSE(clock->isRunning());
    ASSERT_EQ(clock->time(), 5 * ProcessorPeriod) << "held at the picture on screen";

    // However fast the frames come now, the clock waits for the 11th.
    EXPECT_EQ(framesWhenTheClockStarts(0), 11);
    processor.presentByClock();
    EXPECT_EQ(frontMs(), msOfFrame(5));
    clock->advanceMs(msOfFrame(1) + 1);
    processor.presentByClock();
    EXPECT_EQ(frontMs(), msOfFrame(6));
}

// A painter repaints more often than frames change (a screen at 60 Hz and more, a frame every
// 33 ms): each frame is shown from its own time on and never before it, so the frames shown per
// second are the document's, whatever the repaint rate.
TEST_F(MediaProcessorTest, PresentingOftenShowsEachFrameFromItsOwnTimeOn)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    ASSERT_TRUE(clock->isRunning());

    QVector<qint64> shown;
    for (int step = 0; step < 250; ++step) {
        processor.presentByClock();
        const qint64 due = clock->time() / ProcessorPeriod * ProcessorPeriod;
        ASSERT_EQ(frontMs(), due / Time::TicksPerMsec) << "at " << clock->time();
        if (shown.isEmpty() || shown.last() != processor.presentedPosition())
            shown.append(processor.presentedPosition());
        clock->advanceMs(4);
        if (processor.queuedFrames() < Limit / 2) {
            ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
        }
    }
    // 1 s of clock: 30 frames, each once and in order.
    ASSERT_EQ(shown.size(), 30);
    for (int frame = 0; frame < shown.size(); ++frame)
        EXPECT_EQ(shown[frame], frame * ProcessorPeriod);
}

TEST_F(MediaProcessorTest, NothingIsComposedPastTheEndAndTheClockRunsOnToIt)
{
    project.addClip(0); // the document ends at 10 s
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    const qint64 end = processorSeconds(10).ticks();
    const qint64 from = end - 6 * ProcessorPeriod + 1000; // six frames before the end, fewer than the clock waits for
    processor.setCurrentPosition(from);
    processor.play();
    ASSERT_TRUE(waitUntil([&] { return clock->isRunning(); }));
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_EQ(processor.queuedFrames(), 6);

    clock->advanceMs(1000);
    processor.presentByClock();
    EXPECT_EQ(processor.presentedPosition(), from + 5 * ProcessorPeriod) << "the last frame before the end";
    EXPECT_EQ(frontMs(), (from + 5 * ProcessorPeriod) / Time::TicksPerMsec);
    EXPECT_TRUE(clock->isRunning()) << "the end is not a stall";
    EXPECT_EQ(processor.starvedPresents(), 0);
    EXPECT_EQ(clock->time(), from + processorSeconds(1).ticks());
}

// The painter presents only when it paints: its tick after the last frame fell due may come after the
// end too, and the player stops there (and paints). What the stop leaves on screen is still the last
// frame, and the player's position a millisecond before the end keeps it there.
TEST_F(MediaProcessorTest, APauseAfterTheLastFrameFellDueShowsItThoughNoPaintCameInItsTime)
{
    project.addClip(0); // the document ends at 10 s
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    const qint64 end = processorSeconds(10).ticks();
    const qint64 from = end - 6 * ProcessorPeriod + 1000; // the last six frames
    const qint64 last = from + 5 * ProcessorPeriod;
    processor.setCurrentPosition(from);
    processor.play();
    ASSERT_TRUE(waitUntil([&] { return clock->isRunning() && processor.queuedFrames() == 6; }));

    clock->advanceMs(msOfFrame(4) + 1);
    processor.presentByClock();
    ASSERT_EQ(processor.presentedPosition(), last - ProcessorPeriod) << "the frame before the last, painted";
    clock->advanceMs(100); // the next tick: past the end
    ASSERT_GT(clock->time(), end);
    processor.pause();
    EXPECT_EQ(processor.presentedPosition(), last);
    EXPECT_EQ(frontMs(), last / Time::TicksPerMsec) << "the last frame is the picture left";
    EXPECT_FALSE(clock->isRunning());
    EXPECT_EQ(clock->time(), last);

    const int composed = composer->composeCalls.load();
    processor.setCurrentPosition(end - Time::TicksPerMsec);
    ASSERT_TRUE(watch.waitPasses(2));
    EXPECT_EQ(frontMs(), last / Time::TicksPerMsec);
    EXPECT_EQ(processor.presentedPosition(), last) << "a seek inside the frame on screen keeps it";
    EXPECT_EQ(composer->composeCalls.load(), composed);
}

// The page's tick that stops playing at the end may come before the last frame is even composed
// (the thread a frame behind the clock). The page then seeks into that frame; whether the seek comes
// before the frame is composed or after it, the picture left is the last frame and the position
// reported presented is that frame's: the two agree, as a painter and a log of what was shown expect.
TEST_F(MediaProcessorTest, ALastFrameComposedAfterTheStopIsThePictureLeftAndThePositionReportedPresented)
{
    project.addClip(0); // the document ends at 10 s
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    const qint64 end = processorSeconds(10).ticks();
    const qint64 from = end - 12 * ProcessorPeriod + 1000; // the last twelve frames
    const qint64 last = from + 11 * ProcessorPeriod;
    for (const bool seekFirst : {false, true}) {
        SCOPED_TRACE(seekFirst ? "sought before the last frame was composed" : "sought after it was composed");
        composer->setPreRenderBudget(0);
        processor.setCurrentPosition(from);
        ASSERT_TRUE(waitUntil([&] { return frontMs() == from / Time::TicksPerMsec; }));
        composer->setPreRenderBudget(11); // every frame but the last, more than two-thirds of the queue
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 11; }));
        processor.play();
        ASSERT_TRUE(waitUntil([&] { return clock->isRunning(); }));

        clock->advanceMs(msOfFrame(10) + 1);
        processor.presentByClock();
        ASSERT_EQ(processor.presentedPosition(), last - ProcessorPeriod) << "the frame before the last, painted";
        clock->advanceMs(100); // the page's next tick, past the end: it stops playing
        ASSERT_GT(clock->time(), end);
        processor.pause();
        ASSERT_EQ(frontMs(), (last - ProcessorPeriod) / Time::TicksPerMsec);

        const int composed = composer->composeCalls.load();
        if (!seekFirst) {
            composer->addPreRenderBudget(1);
            ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == 1; }));
        }
        processor.setCurrentPosition(end - Time::TicksPerMsec);
        ASSERT_TRUE(watch.waitPasses(2));
        if (seekFirst)
            composer->addPreRenderBudget(1);
        ASSERT_TRUE(waitUntil([&] { return composer->composeCalls.load() > composed; }));
        ASSERT_TRUE(watch.waitPasses(2));
        EXPECT_EQ(frontMs(), last / Time::TicksPerMsec) << "the last frame is the picture left";
        EXPECT_EQ(processor.presentedPosition(), last) << "and the frame reported presented";
        EXPECT_EQ(composer->composeCalls.load(), composed + 1) << "composed once, in order";
    }
}

TEST_F(MediaProcessorTest, ClipsEnteringWithinTheHorizonAreAnnouncedAtTheirFirstComposedPosition)
{
    project.addClip(0);
    project.addClip(10);                            // beyond the horizon of every queued position
    const QString upper = project.addClip(2, true); // 2 s falls between two steps of the thread
    start(&project.doc);
    playUntilFull();

    const QVector<QPair<QString, qint64>> entries = composer->aheadEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, upper);
    EXPECT_EQ(entries[0].second, 61 * ProcessorPeriod);
}

TEST_F(MediaProcessorTest, ClipsAboutToEnterAreLookedForAfreshFromASeekTarget)
{
    project.addClip(0);
    const QString next = project.addClip(10);
    start(&project.doc);
    playUntilFull();
    ASSERT_TRUE(composer->aheadEntries().isEmpty()); // 10 s is beyond the horizon of the first second

    // The last look-ahead was at most a second ago in document time; the seek must not wait for the
    // next one.
    const qint64 target = processorSeconds(8).ticks();
    processor.setCurrentPosition(target);
    ASSERT_TRUE(
        waitUntil([&] { return processor.firstQueuedPosition() == target && processor.queuedFrames() == Limit; }));
    const QVector<QPair<QString, qint64>> entries = composer->aheadEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].first, next);
    EXPECT_EQ(entries[0].second, target + 61 * ProcessorPeriod); // 2 s falls between two steps of the thread
}

TEST_F(MediaProcessorTest, FramesFollowTheClockWithAtMostOneBufferBeyondTheLimit)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    ASSERT_TRUE(clock->isRunning()); // started once the queue was two-thirds full

    int mostBuffers = 0;
    for (int step = 1; step <= 60; ++step) {
        clock->advanceMs(33);
        processor.presentByClock();
        const qint64 due = clock->time() / ProcessorPeriod * ProcessorPeriod;
        ASSERT_EQ(frontMs(), due / Time::TicksPerMsec) << "step " << step;
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
        mostBuffers = std::max(mostBuffers, processor.bufferCount());
    }
    EXPECT_EQ(mostBuffers, Limit + 1);
}

// Ten seconds of play: every frame is read back into a buffer the queue had before, none into a
// fresh one, once the queue was filled; the buffers allocated stay within the queue's length and
// the few beyond it (the frame on screen, the one being composed, one a painter still holds).
TEST_F(MediaProcessorTest, ALongPlayReadsEveryFrameBackIntoTheSameFewBuffers)
{
    constexpr int Spare = 3;
    project.addClip(0);
    project.addClip(10); // twenty seconds, so that the queue stays full over the ten
    start(&project.doc);
    playUntilFull();
    std::shared_ptr<QImage> heldByAPainter;
    int allocatedAfterFirstSecond = 0;
    for (int step = 1; step <= 300; ++step) {
        clock->advanceMs(33);
        processor.presentByClock();
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; })) << "step " << step;
        // Every other frame is held on until the queue was refilled after the next one was shown, as
        // a slow painter would.
        if (step % 2) {
            heldByAPainter = processor.frontFrame();
            processor.releaseFrontFrame();
        } else {
            heldByAPainter.reset();
        }
        if (step == 30)
            allocatedAfterFirstSecond = processor.bufferAllocations();
    }
    EXPECT_EQ(processor.bufferAllocations(), allocatedAfterFirstSecond);
    EXPECT_LE(processor.bufferAllocations(), Limit + Spare);
    EXPECT_EQ(processor.bufferBound(), Limit + Spare);
}

// A presented frame that somebody still holds (a painter, a screenshot) keeps its picture while
// later frames are composed: its buffer goes back to the queue only once it is let go.
TEST_F(MediaProcessorTest, AShownFrameStillHeldKeepsItsPictureWhileLaterFramesAreComposed)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    clock->advanceMs(100);
    processor.presentByClock();
    const std::shared_ptr<QImage> held = processor.frontFrame();
    processor.releaseFrontFrame();
    ASSERT_TRUE(held);
    const qint64 shownMs = StubFrameComposer::millisecondsOf(*held);
    ASSERT_EQ(shownMs, processor.presentedPosition() / Time::TicksPerMsec);

    // Three queues' worth of frames, each composed into a buffer shown or dropped before.
    for (int step = 1; step <= 3 * Limit; ++step) {
        clock->advanceMs(33);
        processor.presentByClock();
        ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; })) << "step " << step;
    }
    EXPECT_NE(frontMs(), shownMs);
    EXPECT_EQ(StubFrameComposer::millisecondsOf(*held), shownMs);
}

// A new document lets the buffers of the one before go, those queued and those kept for reuse; a
// document that composes nothing keeps none.
TEST_F(MediaProcessorTest, ANewDocumentFreesTheFramesOfTheOneBefore)
{
    project.addClip(0);
    start(&project.doc);
    playUntilFull();
    clock->advanceMs(100);
    processor.presentByClock();
    processor.pause();
    ASSERT_GE(processor.bufferCount(), Limit);

    ClipsProject &empty = nextProject; // no clips
    processor.setDocument(&empty.doc);
    ASSERT_TRUE(waitUntil([&] { return frontMs() == -1; }));
    // The picture on screen stays (black) until a frame of the new document replaces it.
    EXPECT_LE(processor.bufferCount(), 1);
    EXPECT_EQ(processor.queuedFrames(), 0);
}

TEST_F(MediaProcessorTest, FreezingTwiceReleasesTheGpuOnceAndComposesNothing)
{
    project.addClip(0);
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));

    processor.freeze();
    processor.freeze();
    ASSERT_TRUE(waitUntil([&] { return processor.isFrozen(); }));
    const int composed = composer->composeCalls.load();
    processor.setCurrentPosition(4 * ProcessorPeriod);
    ASSERT_TRUE(watch.waitPasses(2));
    EXPECT_EQ(composer->releaseCalls.load(), 1);
    EXPECT_EQ(composer->composeCalls.load(), composed);

    processor.unfreeze();
    ASSERT_TRUE(waitUntil([&] { return frontMs() == msOfFrame(4); }));
    processor.freeze();
    ASSERT_TRUE(waitUntil([&] { return processor.isFrozen(); }));
    EXPECT_EQ(composer->releaseCalls.load(), 2);
}

TEST_F(MediaProcessorTest, CropSourcePictureFollowsThePresentedFrame)
{
    const QString clip = project.addClip(0);
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    processor.setMode(ZEPCore::ModeCrop, clip);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 2; }));
    // Nothing presented yet: the picture rendered with the last render-now.
    EXPECT_EQ(StubFrameComposer::millisecondsOf(processor.focusedClipFrame(FrameSize).toImage()), msOfFrame(0));

    processor.play();
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() == Limit; }));
    EXPECT_EQ(processor.sourceRecordCount(), Limit);
    for (int frame : {3, 7, 8}) {
        processor.presentAt(frame * ProcessorPeriod + 1);
        const QPixmap picture = processor.focusedClipFrame(FrameSize);
        EXPECT_EQ(StubFrameComposer::millisecondsOf(picture.toImage()), msOfFrame(frame)) << frame;
    }

    processor.setMode(ZEPCore::ModeNormal, QString());
    ASSERT_TRUE(waitUntil([&] { return processor.sourceRecordCount() == 0; }));
    EXPECT_TRUE(processor.focusedClipFrame(FrameSize).isNull());
}

TEST_F(MediaProcessorTest, TwoReversedClipsReportTheSmallerProgressAndEndWhenBothAreIdle)
{
    const QString lower = project.addClip(0);
    const QString upper = project.addClip(0, true);
    for (const QString &uuid : {lower, upper})
        project.doc.setClipProperty(uuid, PK::Reverse, true, Enums::DontMerge);
    // The upper clip is being trimmed: its range comes from the page's trim points.
    project.doc.clip(upper)->setTempProperty("tempLeftTrimPoint", QVariant::fromValue(processorSeconds(1)));
    project.doc.clip(upper)->setTempProperty("tempRightTrimPoint", QVariant::fromValue(processorSeconds(4)));
    composer->setReverseAnswer(0);
    composer->setBusyReverseProgress({40, 70});
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));

    processor.play();
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 2; }));
    composer->setBusyReverseProgress({90});
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 3; }));
    // Finished stores cover their ranges: nothing starts again.
    composer->setReverseAnswer(-1);
    composer->setBusyReverseProgress({});
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 4; }));
    const std::vector<Longterm> expected{{ZEPCore::ReverseBegin, 0},
                                         {ZEPCore::ReverseProgress, 40},
                                         {ZEPCore::ReverseProgress, 90},
                                         {ZEPCore::ReverseEnd, 100}};
    EXPECT_EQ(longterm(), expected);
    ASSERT_TRUE(waitUntil([&] { return processor.queuedFrames() > 0; })); // composing ahead again

    QHash<QString, QPair<qint64, qint64>> ranges;
    for (const StubFrameComposer::ReverseRequest &request : composer->reverseRequests())
        ranges.insert(request.clipUuid, {request.from, request.to});
    EXPECT_EQ(ranges.value(lower), qMakePair(qint64(0), processorSeconds(10).ticks()));
    EXPECT_EQ(ranges.value(upper), qMakePair(processorSeconds(1).ticks(), processorSeconds(4).ticks()));
}

TEST_F(MediaProcessorTest, ReversedClipAlreadyStoredStartsNoLongtermOperation)
{
    const QString clip = project.addClip(0);
    project.doc.setClipProperty(clip, PK::Reverse, true, Enums::DontMerge);
    composer->setReverseAnswer(-1);
    start(&project.doc);
    playUntilFull();
    EXPECT_TRUE(longterm().empty());
    EXPECT_FALSE(composer->reverseRequests().isEmpty());
}

TEST_F(MediaProcessorTest, ACancelledPreparationStandsUntilTheNextSeek)
{
    const QString clip = project.addClip(0);
    project.doc.setClipProperty(clip, PK::Reverse, true, Enums::DontMerge);
    composer->setReverseAnswer(0); // the clip's range is never stored: every look would start it
    composer->setBusyReverseProgress({10});
    start(&project.doc);
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 1; }));
    processor.play();
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 2; }));

    processor.cancelLongtermOperation();
    EXPECT_EQ(composer->cancelCalls.load(), 1);
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 3; }));
    const int asked = composer->reverseRequests().size();
    // Still playing, the thread looks at the clip under the position on every pass.
    ASSERT_TRUE(watch.waitPasses(5));
    const std::vector<Longterm> cancelled{
        {ZEPCore::ReverseBegin, 0}, {ZEPCore::ReverseProgress, 10}, {ZEPCore::ReverseEnd, 100}};
    EXPECT_EQ(longterm(), cancelled);
    EXPECT_EQ(composer->reverseRequests().size(), asked);

    // The user seeks within the clip: it is prepared again.
    composer->setBusyReverseProgress({20});
    processor.setCurrentPosition(3 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] { return longterm().size() == 5; }));
    EXPECT_EQ(longterm()[3], (Longterm{ZEPCore::ReverseBegin, 0}));
    EXPECT_GT(composer->reverseRequests().size(), asked);
}

TEST_F(MediaProcessorTest, ASeekRightAfterANewDocumentIsKept)
{
    project.addClip(0);
    const auto gate = WinEvent::create(WinEvent::Reset::Manual);
    const auto entered = WinEvent::create();
    composer->setComposeGate(gate, entered);
    start(&project.doc);
    // The pass that shows the first picture goes on to compose ahead: it ends only once the gate
    // opens, so the case waits for the gate, not for the end of a pass.
    ASSERT_TRUE(entered->wait(10000)); // paused, the thread is busy composing ahead after the first picture
    ASSERT_EQ(newFrames.load(), 1);

    // Both requests reach the thread together, as when the shell opens a project at a position.
    nextProject.addClip(0);
    processor.setDocument(&nextProject.doc);
    processor.setCurrentPosition(5 * ProcessorPeriod);
    gate->set();
    ASSERT_TRUE(waitUntil([&] { return newFrames.load() == 2; }));
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_EQ(newFrames.load(), 2);
    EXPECT_EQ(frontMs(), msOfFrame(5));
    EXPECT_EQ(processor.document(), &nextProject.doc);
}

TEST_F(MediaProcessorTest, ThreadLetGoAfterATimedOutStopKeepsWhatItUsesUntilItEnds)
{
    project.addClip(0);
    const auto gate = WinEvent::create(WinEvent::Reset::Manual);
    const auto entered = WinEvent::create();
    composer->setComposeGate(gate, entered);
    start(&project.doc);
    // As above: waiting for the end of the first picture's pass would wait out the gate, and the
    // restart could then find the thread between two passes, where it ends at once.
    ASSERT_TRUE(entered->wait(10000)); // paused, the thread is stuck composing ahead after the first picture
    ASSERT_EQ(newFrames.load(), 1);

    // A restart waits a bounded time for the stuck thread, then lets it go with its own shares.
    start(&project.doc);
    ASSERT_TRUE(processor.isRunning());
    const long withOldThread = composer.use_count();
    EXPECT_EQ(withOldThread, 3); // the test, the new thread's cache and the old one's

    gate->set();
    ASSERT_TRUE(waitUntil([&] { return composer.use_count() == 2; })); // the old thread ended and let go
    processor.setCurrentPosition(3 * ProcessorPeriod);
    ASSERT_TRUE(waitUntil([&] { return frontMs() == msOfFrame(3); })); // the new one composes
}

// The real render context under the thread: its settings, seeks and the freeze reach it on the
// frame-cache thread, and the thread ends cleanly with the context still shared by the test.
TEST(MediaProcessorOnRenderContext, SettingsSeeksAndFreezeReachARealContext)
{
    auto context = std::make_shared<rendercontext>();
    ASSERT_TRUE(SUCCEEDED(context->init(FrameSize, rendercontext::Play)));
    ClipsProject project;
    project.addClip(0);
    PassWatch watch;
    mediaprocessor processor;
    processor.setPassObserver(watch.observer());
    processor.initialize(context, FrameSize, Limit, false);
    processor.setFramePeriod(ProcessorPeriod);
    processor.setDocument(&project.doc);
    processor.setCurrentPosition(3 * ProcessorPeriod);
    ASSERT_TRUE(watch.waitPasses(2));
    EXPECT_EQ(processor.document(), &project.doc);
    processor.freeze();
    ASSERT_TRUE(watch.waitUntil([&] { return processor.isFrozen(); }));
    processor.unfreeze();
    ASSERT_TRUE(watch.waitUntil([&] { return !processor.isFrozen(); }));
    processor.shutdown();
    EXPECT_FALSE(processor.isRunning());
    EXPECT_EQ(context->document(), &project.doc); // applied on the thread
}

// The preview's real path: the frame-cache thread composes the composition document ahead on a
// render context in play mode, and the frame presented at a clock time is the picture the
// composition gives for that time.
TEST(MediaProcessorOnRenderContext, PresentedFramesAreTheComposedFramesOfTheirTimes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kvtest::ComposeDocument media(dir.path());
    ASSERT_TRUE(media.isValid());
    rendercontext::registerTextFonts();
    const QSize size(320, 180);
    // The whole document fits in the queue, so every frame is composed before the first present.
    const int frames = int(kvtest::ComposeDocument::DurationMs * 30 / 1000);
    auto context = std::make_shared<rendercontext>();
    ASSERT_TRUE(SUCCEEDED(context->init(size, rendercontext::Play)));
    auto clock = std::make_shared<kvtest::ManualClock>();
    PassWatch watch;
    mediaprocessor processor;
    processor.setPassObserver(watch.observer());
    processor.setClock(clock);
    processor.initialize(context, size, frames, false);
    processor.setFramePeriod(ProcessorPeriod);
    processor.setFrameSize(size);
    processor.setDocument(&media.document());
    processor.setCurrentPosition(0);
    processor.play();
    ASSERT_TRUE(watch.waitUntil([&] { return processor.queuedFrames() >= frames - 2; }, 60000));

    kvtest::ComposedFrames composed(media.document(), size);
    ASSERT_TRUE(composed.isValid());
    QImage previous;
    for (const int frame : {26, 37, 75}) {
        SCOPED_TRACE(frame);
        processor.presentAt(frame * ProcessorPeriod + 1);
        EXPECT_EQ(processor.presentedPosition(), frame * ProcessorPeriod);
        const std::shared_ptr<QImage> front = processor.frontFrame();
        const QImage presented = front ? front->convertToFormat(QImage::Format_RGB32) : QImage();
        processor.releaseFrontFrame();
        const QImage expected = composed.frame(frame);
        const kvtest::FrameDifference difference = kvtest::frameDifference(presented, expected, 24);
        EXPECT_LE(difference.mean, 1.0);
        EXPECT_LE(difference.farShare, 0.005);
        if (!previous.isNull()) {
            EXPECT_GT(kvtest::frameDifference(presented, previous, 24).mean, 5.0);
        }
        previous = presented;
    }
    processor.shutdown();
}

// Over the real render context, paused after a seek: what the frame-cache thread composes ahead
// from the document and its media, and the frames the export's composer gives for the same times.
class MediaProcessorDecodedAhead : public ::testing::Test
{
protected:
    static constexpr int QueueLimit = 30;  // the preview's
    static constexpr int HalfASecond = 15; // the frames composed ahead while paused

    MediaProcessorDecodedAhead()
        : media(dir.path())
    {
        rendercontext::registerTextFonts();
    }
    ~MediaProcessorDecodedAhead() override { processor.shutdown(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(media.isValid());
        ASSERT_TRUE(SUCCEEDED(context->init(size, rendercontext::Play)));
        processor.setPassObserver(watch.observer());
        processor.setClock(clock);
        processor.initialize(context, size, QueueLimit, false);
        processor.setFramePeriod(ProcessorPeriod);
        processor.setFrameSize(size);
        processor.setDocument(&media.document());
    }

    // Seeks while paused and waits for the frames that follow to be composed ahead.
    void seekAndDecodeAhead(int frame)
    {
        processor.setCurrentPosition(frame * ProcessorPeriod);
        ASSERT_TRUE(watch.waitUntil(
            [&] {
                return processor.firstQueuedPosition() == frame * ProcessorPeriod &&
                       processor.queuedFrames() == HalfASecond;
            },
            60000));
    }

    // Presents the frames from `first` on at their own times and compares each with the reference.
    void expectPresentedFrames(int first, int count, kvtest::ComposedFrames &reference)
    {
        for (int frame = first; frame < first + count; ++frame) {
            SCOPED_TRACE(frame);
            processor.presentAt(frame * ProcessorPeriod + 1);
            EXPECT_EQ(processor.presentedPosition(), frame * ProcessorPeriod);
            const std::shared_ptr<QImage> front = processor.frontFrame();
            const QImage presented = front ? front->convertToFormat(QImage::Format_RGB32) : QImage();
            processor.releaseFrontFrame();
            const kvtest::FrameDifference difference = kvtest::frameDifference(presented, reference.frame(frame), 24);
            EXPECT_LE(difference.mean, 1.0);
            EXPECT_LE(difference.farShare, 0.005);
        }
    }

    QTemporaryDir dir;
    kvtest::ComposeDocument media;
    const QSize size{320, 180};
    std::shared_ptr<rendercontext> context = std::make_shared<rendercontext>();
    std::shared_ptr<kvtest::ManualClock> clock = std::make_shared<kvtest::ManualClock>();
    PassWatch watch;
    mediaprocessor processor;
};

// Playing from frames composed ahead while paused (the photo dissolving into the decoded video)
// shows, at each frame's time, the picture composed for that time: the same frames in the same
// order as a play that composes them after the press.
TEST_F(MediaProcessorDecodedAhead, PlayingFromThemShowsTheComposedFramesOfTheirTimes)
{
    const int from = 20; // 667 ms
    seekAndDecodeAhead(from);
    processor.play();
    ASSERT_TRUE(watch.waitUntil([&] { return clock->isRunning(); }, 60000));
    EXPECT_EQ(clock->time(), from * ProcessorPeriod);

    kvtest::ComposedFrames composed(media.document(), size);
    ASSERT_TRUE(composed.isValid());
    expectPresentedFrames(from, HalfASecond, composed);
}

// An edit made while paused, after the frames that follow were composed ahead, is what play shows:
// none of the frames composed before it, even when play is pressed before the thread took the edit.
TEST_F(MediaProcessorDecodedAhead, AFrameComposedAheadBeforeAnEditIsNotShownAfterIt)
{
    const int from = 39; // 1300 ms: the video alone
    seekAndDecodeAhead(from);
    QImage before;
    {
        kvtest::ComposedFrames composed(media.document(), size);
        ASSERT_TRUE(composed.isValid());
        before = composed.frame(from);
    }

    ClipProperties::RotateFlipStruct flip;
    flip.hFlip = true; // the video's bands the other way round
    media.document().setClipProperty(media.uuid(QStringLiteral("b")), PK::RotateFlip, QVariant::fromValue(flip),
                                     Enums::DontMerge);
    kvtest::ComposedFrames edited(media.document(), size);
    ASSERT_TRUE(edited.isValid());
    ASSERT_GT(kvtest::frameDifference(before, edited.frame(from), 24).mean, 20.0);

    // As the player page refreshes after an edit, then play at once.
    processor.invalidate();
    processor.setCurrentPosition(from * ProcessorPeriod);
    processor.play();
    ASSERT_TRUE(watch.waitUntil([&] { return clock->isRunning(); }, 60000));
    expectPresentedFrames(from, HalfASecond, edited);
}

// A paused seek onto a clip whose file is gone shows what the clip layer draws for missing media
// (a black square fitted into the frame) at once, instead of leaving the clip before it on screen
// while the thread waits for a frame that never comes.
TEST(MediaProcessorOnRenderContext, APausedSeekOntoAClipWhoseFileIsMissingShowsTheMissingMediaPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = dir.filePath(QStringLiteral("red.mp4"));
    ASSERT_TRUE(kvtest::makeVideo(red, QStringLiteral("color=c=red")));
    Document doc(DocType::Pro, 16.0 / 9.0);
    QVector<MediaLibraryItem> items;
    for (const QString &path : {red, dir.filePath(QStringLiteral("gone.mp4"))}) {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(path);
        item.properties.insert(PK::Duration, QVariant::fromValue(processorSeconds(2)));
        item.properties.insert(PK::ImageSize, QSize(320, 180));
        items.append(item);
    }
    doc.libraryModel()->mergeItems(items);
    const QString track = doc.mainVideoTrack(true);
    ASSERT_FALSE(doc.createClip(Enums::VideoClip, track, items[0].uuid, processorSeconds(0), Time(), {}).isEmpty());
    ASSERT_FALSE(doc.createClip(Enums::VideoClip, track, items[1].uuid, processorSeconds(2), Time(), {}).isEmpty());

    const QSize size(320, 180);
    auto context = std::make_shared<rendercontext>();
    ASSERT_TRUE(SUCCEEDED(context->init(size, rendercontext::Play)));
    PassWatch watch;
    mediaprocessor processor;
    std::atomic<int> newFrames{0};
    QObject::connect(
        &processor, &mediaprocessor::hasNewFrame, &processor, [&newFrames] { newFrames.fetch_add(1); },
        Qt::DirectConnection);
    processor.setPassObserver(watch.observer());
    processor.initialize(context, size, Limit, false);
    processor.setFramePeriod(ProcessorPeriod);
    processor.setDocument(&doc);
    const auto centre = [&processor] {
        const std::shared_ptr<QImage> front = processor.frontFrame();
        const QRgb pixel = front && !front->isNull() ? front->pixel(160, 90) : qRgba(0, 0, 0, 0);
        processor.releaseFrontFrame();
        return pixel;
    };
    processor.setCurrentPosition(processorSeconds(1).ticks());
    ASSERT_TRUE(watch.waitUntil([&] { return kvtest::colorDistance(centre(), qRgb(255, 0, 0)) <= 12; }, 60000));
    const int shown = newFrames.load();

    processor.setCurrentPosition(processorSeconds(3).ticks());
    ASSERT_TRUE(watch.waitUntil([&] { return newFrames.load() > shown; }, 60000));
    EXPECT_EQ(centre(), qRgb(0, 0, 0)) << "opaque black";
    // Composed once: the thread does not wait for the missing file's frame nor compose it again.
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_EQ(newFrames.load(), shown + 1);
    processor.shutdown();
}

TEST(CacheStateMeter, DepthIsTheMeanOfTheLastFiveFillsAndOnlyLowAndNormalAreAnnounced)
{
    using Change = cachestatemeter::Change;
    struct Step
    {
        int fill;
        int depth;
        ZEPCore::CacheState state;
        Change change;
    };
    const QVector<Step> steps{
        {30, 30, ZEPCore::BelowNormal, Change::None},      {30, 30, ZEPCore::BelowNormal, Change::None},
        {30, 30, ZEPCore::BelowNormal, Change::None},      {30, 30, ZEPCore::BelowNormal, Change::None},
        {10, 26, ZEPCore::BelowNormal, Change::None}, // the Part's history: depth 26, no signal
        {0, 20, ZEPCore::Low, Change::BecameLow},          {0, 14, ZEPCore::Low, Change::None},
        {100, 28, ZEPCore::BelowNormal, Change::None},     {100, 42, ZEPCore::BelowNormal, Change::None},
        {100, 60, ZEPCore::BelowNormal, Change::None},     {100, 80, ZEPCore::BelowNormal, Change::None},
        {100, 100, ZEPCore::Normal, Change::BecameNormal}, {100, 100, ZEPCore::Normal, Change::None},
    };
    cachestatemeter meter;
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        EXPECT_EQ(meter.addPercentage(step.fill), step.change) << "step " << i;
        EXPECT_EQ(meter.depth(), step.depth) << "step " << i;
        EXPECT_EQ(meter.state(), step.state) << "step " << i;
    }
    meter.clearHistory();
    EXPECT_EQ(meter.addFill(3, 15), Change::BecameLow); // 20 % after a reset
}

TEST(CropSourceStore, RequestIsFittedIntoTheFrameAfterAQuarterTurn)
{
    struct Case
    {
        QSize frame;
        QSize request;
        int angle;
        QRect expected;
    };
    const QVector<Case> cases{
        {{960, 540}, {1080, 1920}, 90, {0, 0, 960, 540}},
        {{960, 540}, {1080, 1920}, 0, {328, 0, 303, 540}},
        {{960, 540}, {400, 400}, 180, {210, 0, 540, 540}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cropsourcestore::sourceRect(c.frame, c.request, c.angle), c.expected) << c.angle;
}

} // namespace
