// The used marks of the current project's library items, followed through clip creation, deletion,
// undo and redo and a switch of the current document, inside the real application object.

#include "app/application.h"
#include "document/mediausagewatcher.h"
#include "tests/document/documentfixture.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using namespace kvtest;

// Edits a fixture document while the application's own watcher counts the clips that use each
// library item, and compares two views of the result: the count the watcher holds and the used
// mark stored in the item's library. The watcher follows the current document, so SetUp has to
// make the fixture's document current before a case adds its first clip. Spies on isUsedChanged
// show whether a mark was really rewritten, which the mark's value alone cannot tell.
class MediaUsage : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The application's own watcher, made at start-up.
        watcher = Application::instance()->findChild<MediaUsageWatcher *>();
        ASSERT_NE(watcher, nullptr);
        Application::instance()->setCurrentDocument(doc.get());
        ASSERT_EQ(watcher->document(), doc.get());
    }

    // Reads the mark from the library model, not from the watcher, so that a case can set it
    // against useCount and catch the two drifting apart.
    bool used(const MediaLibraryItem &item) const
    {
        return doc->libraryModel()->dataByUuid(item.uuid, MediaLibraryModel::IsUsedRole).toBool();
    }

    MediaUsageWatcher *watcher = nullptr;
};

TEST_F(MediaUsage, MarkFlipsOnlyOnTheFirstAndLastClip)
{
    // The spy has to exist before the first clip, or the flip to used would go uncounted.
    QSignalSpy flips(doc->libraryModel(), &MediaLibraryModel::isUsedChanged);
    const QString first = addPhoto(secs(0), secs(3));
    EXPECT_TRUE(used(photo));
    const QString second = addPhoto(secs(3), secs(3));
    EXPECT_EQ(watcher->useCount(photo.uuid), 2);
    // The count went from 1 to 2, but the mark was already on: only the step from 0 to 1 signals.
    EXPECT_EQ(flips.count(), 1);

    doc->deleteClip(first);
    EXPECT_TRUE(used(photo));
    EXPECT_EQ(flips.count(), 1);
    doc->deleteClip(second);
    EXPECT_FALSE(used(photo));
    EXPECT_EQ(flips.count(), 2);
    EXPECT_FALSE(used(video));
}

TEST_F(MediaUsage, UndoAndRedoMoveTheMark)
{
    const QString clip = addVideo(secs(0));
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(used(video));

    // Each step starts from the state the one before it left, so the order of the table matters.
    // The single clip makes the count follow from usedAfter: 1 or 0.
    struct Step
    {
        const char *name;
        std::function<void()> action;
        bool usedAfter;
    };
    QUndoStack *stack = doc->undoStack();
    // The count runs 1, 0, 1, 0, 1, 0 through the table. The delete step reuses the id returned at
    // creation, so it also relies on redo bringing the clip back under the same id.
    const QVector<Step> steps = {
        {"undo the creation", [&] { stack->undo(); }, false}, {"redo the creation", [&] { stack->redo(); }, true},
        {"delete", [&] { doc->deleteClip(clip); }, false},    {"undo the deletion", [&] { stack->undo(); }, true},
        {"redo the deletion", [&] { stack->redo(); }, false},
    };
    for (const Step &step : steps) {
        step.action();
        EXPECT_EQ(used(video), step.usedAfter) << step.name;
        EXPECT_EQ(watcher->useCount(video.uuid), step.usedAfter ? 1 : 0) << step.name;
    }
}

TEST_F(MediaUsage, PresetClipsCountButWriteNoMark)
{
    // This library belongs to the application, not to the document, so the item added here would
    // outlive the case; the last line removes it again.
    MediaLibraryModel *effects = Application::instance()->modelByClipType(Enums::EffectClip);
    MediaLibraryItem effect;
    effect.clipType = Enums::EffectClip;
    effect.uuid = QUuid::createUuid().toString();
    effects->mergeItems({effect});
    const QString track = doc->effectTrackAbove(videoTrack);

    QSignalSpy projectFlips(doc->libraryModel(), &MediaLibraryModel::isUsedChanged);
    QSignalSpy effectFlips(effects, &MediaLibraryModel::isUsedChanged);
    const QString clip = doc->createClip(Enums::EffectClip, track, effect.uuid, secs(0), secs(2));
    ASSERT_FALSE(clip.isEmpty());
    EXPECT_EQ(watcher->useCount(effect.uuid), 1);
    doc->deleteClip(clip);
    EXPECT_EQ(watcher->useCount(effect.uuid), 0);
    // Neither count can be negative, so a sum of 0 means that both libraries stayed silent.
    EXPECT_EQ(projectFlips.count() + effectFlips.count(), 0);
    effects->removeItem(effect.uuid);
}

TEST_F(MediaUsage, SwitchingDocumentsRebuildsTheCountsOnly)
{
    addPhoto(secs(0), secs(3));
    ASSERT_TRUE(used(photo));

    // Another project whose stored marks say nothing is used, though a clip shows its item.
    auto other = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    const MediaLibraryItem otherPhoto = mediaItem(Enums::PhotoClip, Time(), QSize(64, 64), "/media/other.jpg");
    other->libraryModel()->mergeItems({otherPhoto});
    Application::instance()->setCurrentDocument(other.get());
    const QString otherClip =
        other->createClip(Enums::PhotoClip, other->mainVideoTrack(false), otherPhoto.uuid, secs(0), secs(2));
    ASSERT_FALSE(otherClip.isEmpty());
    const QModelIndex otherIndex = other->libraryModel()->indexByUuid(otherPhoto.uuid);
    // Creating the clip turned the mark on while this project was current. Turning it off by hand
    // makes mark and count disagree (false against 1), so a switch that rewrote marks would show.
    other->libraryModel()->setData(otherIndex, false, MediaLibraryModel::IsUsedRole);

    // Both spies start after the manual reset above, so that its signal is not taken for one
    // caused by a switch.
    QSignalSpy flips(doc->libraryModel(), &MediaLibraryModel::isUsedChanged);
    QSignalSpy otherFlips(other->libraryModel(), &MediaLibraryModel::isUsedChanged);
    Application::instance()->setCurrentDocument(doc.get());
    EXPECT_EQ(watcher->useCount(photo.uuid), 1);
    // Counts are not kept for the project left behind: the pair is 1 and 0 here, and 0 and 1 after
    // the next switch.
    EXPECT_EQ(watcher->useCount(otherPhoto.uuid), 0);
    Application::instance()->setCurrentDocument(other.get());
    EXPECT_EQ(watcher->useCount(otherPhoto.uuid), 1);
    EXPECT_EQ(watcher->useCount(photo.uuid), 0);
    EXPECT_EQ(flips.count() + otherFlips.count(), 0);
    EXPECT_TRUE(used(photo)) << "the mark of the project left behind stays";

    // Edits of the project no longer current reach the watcher no more.
    doc->deleteClip(doc->clipsOfTrack(videoTrack).value(0));
    EXPECT_TRUE(used(photo));
    other->deleteClip(otherClip);
    EXPECT_EQ(watcher->useCount(otherPhoto.uuid), 0);
    EXPECT_EQ(otherFlips.count(), 0) << "the mark was already off";
}

} // namespace
