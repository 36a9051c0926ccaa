/*
 * Three reader threads query one shared document in a loop while the main thread applies 600 edits
 * drawn from a fixed seed. What the readers get is thrown away: the concurrent access itself is
 * under test. At the end the main thread rewinds the undo stack, raises the stop flag and joins
 * the readers, and only then checks that the document is empty.
 */
#include "tests/document/documentfixture.h"

#include "foundation/timetriple.h"

#include <QRandomGenerator>
#include <QUndoStack>

#include <atomic>
#include <thread>
#include <vector>

using namespace kvtest;
namespace PK = PropertyKeys;

// Readers shaped like the media engine's frame threads walk the tracks and clips while the GUI
// thread creates, edits, deletes, undoes and redoes. Meant to be run under ThreadSanitizer
// (-DKV_TSAN=ON): there it checks that every shared structure is read under its lock.
TEST_F(DocumentFixture, EngineReadersAndGuiEditsRunTogether)
{
    const QString voiceover = doc->addTrackWithProperties(Enums::AudioTrack, 1, {{PK::IsVoiceover, true}});
    // The flag carries no data with it, so the readers can load it relaxed; the joins below order
    // the rest.
    std::atomic<bool> stop{false};
    std::atomic<qint64> reads{0};

    auto reader = [&] {
        qint64 local = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            Time end;
            for (const QString &track : doc->trackUuids()) {
                if (doc->trackType(track) == Enums::UndefinedTrack)
                    continue;
                doc->trackProperty(track, PK::Muted);
                for (const QString &uuid : doc->clipsOfTrack(track)) {
                    // A uuid listed a moment ago may be deleted before this lookup, hence the null
                    // check. The shared pointer then keeps the clip alive through the calls below,
                    // whatever the GUI thread does.
                    const DocClipPtr clip = doc->clip(uuid);
                    if (!clip)
                        continue;
                    end = qMax(end, clip->clipEnd());
                    clip->mediaTimeAt(clip->clipPos());
                    doc->clipProperty(uuid, PK::Volume);
                    doc->trackOfClip(uuid);
                }
            }
            for (const DocClipPtr &clip : doc->clips())
                clip->properties();
            doc->mainVideoTrack(false);
            doc->mainAudioTrack(false);
            doc->clipsOfTrackByPos(videoTrack);
            ++local;
        }
        reads += local;
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(reader);

    QRandomGenerator random(7);
    // Undo and redo do not update this list, so it can name clips that are gone at the moment; an
    // edit of such a uuid changes nothing.
    QStringList live;
    for (int step = 0; step < 600; ++step) {
        switch (random.bounded(10)) {
        case 0:
        case 1:
            live.append(addVideo(secs(random.bounded(60))));
            break;
        case 2:
            live.append(doc->createClip(Enums::AudioClip, voiceover, audio.uuid, secs(random.bounded(30)), Time()));
            break;
        case 3:
            if (!live.isEmpty())
                doc->deleteClip(live.takeAt(random.bounded(live.size())));
            break;
        case 4:
            if (!live.isEmpty())
                doc->setClipProperty(live.at(random.bounded(live.size())), PK::PosTrimTriple,
                                     QVariant::fromValue(TimeTriple{secs(random.bounded(50)), secs(1), secs(2)}),
                                     Enums::DontMerge);
            break;
        case 5:
            if (!live.isEmpty())
                doc->setClipProperty(live.at(random.bounded(live.size())), PK::Volume, random.bounded(100),
                                     Enums::SamePropAnyClip);
            break;
        case 6:
            doc->undoStack()->undo();
            break;
        case 7:
            doc->undoStack()->redo();
            break;
        case 8:
            // Track structures change under the readers too.
            doc->deleteTrack(doc->textTrackAbove(videoTrack));
            break;
        default:
            doc->setTrackIndex(voiceover, doc->trackIndex(voiceover) == 1 ? 5 : 1);
            doc->effectTrackAbove(videoTrack);
            break;
        }
        live.removeAll(QString());
    }
    // The rewind runs while the readers are still reading, so undoing the whole history is raced
    // as well. Raising the flag first would lose that.
    doc->undoStack()->setIndex(0);
    stop = true;
    for (std::thread &thread : readers)
        thread.join();

    // Each reader adds its count once, on leaving its loop, so the sum is complete only after the
    // joins. Zero would mean that no reader finished a pass.
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(doc->clips().isEmpty()) << "everything undone";
    EXPECT_EQ(doc->totalDuration(), Time());
}
