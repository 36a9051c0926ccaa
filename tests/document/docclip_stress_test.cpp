// Engine threads read clips while the GUI thread edits them. This test is most useful in a
// ThreadSanitizer build (-DKV_TSAN=ON), where any access outside the clip's locks is reported; in a
// normal build it still checks that readers never see a torn or impossible state.
#include "document/docclip.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "foundation/timetriple.h"
#include "library/medialibraryitem.h"

#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr qint64 Second = Time::TicksPerSecond;

DocClipPtr makeVideo()
{
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(60 * Second)));
    return DocClipPtr::create(Enums::VideoClip, QStringLiteral("{track}"), item, Time(), Time());
}

} // namespace

TEST(DocClipStress, ReadersOnEngineThreadsWhileTheGuiThreadEdits)
{
    const DocClipPtr clip = makeVideo();
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<qint64> reads{0};

    auto reader = [&] {
        qint64 count = 0;
        while (!done.load(std::memory_order_acquire)) {
            // Every state the writer passes through keeps the trims within the media, so a length
            // outside 0..60 s or a trim beyond 19 s can only come from a torn read.
            const auto triple = clip->property(PropertyKeys::PosTrimTriple).value<TimeTriple>();
            if (triple.second < Time() || triple.second > Time(19 * Second))
                failures.fetch_add(1);
            const Time length = clip->clipDuration();
            if (length < Time() || length > Time(60 * Second))
                failures.fetch_add(1);
            (void)clip->mediaTimeAt(clip->clipPos() + Time(Second));
            (void)clip->visibleStart();
            (void)clip->visibleEnd();
            (void)clip->mediaStartPos();
            (void)clip->properties();
            // The writer's left edge is always half a second long; the uuid it names is read only on
            // the writing thread, so a reader here takes the length alone.
            const DocClip::PassView view = clip->passView();
            if (view.left.transition && view.left.size != Time(Second / 2))
                failures.fetch_add(1);
            (void)clip->tempProperty(QStringLiteral("frame"));
            clip->setTempProperty(QStringLiteral("seen"), count);
            ++count;
        }
        reads.fetch_add(count);
    };

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(reader);

    // The GUI thread: positions, trims, speed, transitions and run-time properties.
    for (int i = 0; i < 3000; ++i) {
        const qint64 trim = (i % 20) * Second;
        clip->setProperty(PropertyKeys::ClipPos, QVariant::fromValue(Time(i * Second)));
        clip->setProperty(PropertyKeys::LeftTrimSize, QVariant::fromValue(Time(trim)));
        clip->setProperty(PropertyKeys::RightTrimSize, QVariant::fromValue(Time(trim)));
        clip->setProperty(PropertyKeys::Speed, 1.0 + (i % 3));
        clip->setProperty(PropertyKeys::LeftTransition,
                          QVariant::fromValue(TransitionInfo{Time(Second / 2), QStringLiteral("{n}"), QString()}));
        clip->setProperty(PropertyKeys::ClipDuration, QVariant::fromValue(Time(5 * Second)));
        clip->setTempProperty(QStringLiteral("frame"), i);
    }
    done.store(true, std::memory_order_release);
    for (auto &t : readers)
        t.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(clip->tempProperty(QStringLiteral("frame")).toInt(), 2999);
}
