#pragma once

#include "document/docclip.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/winevent.h"
#include "foundation/time.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

struct AVBufferRef;

// The video readers of the clips active at the composed position: one reader per clip, opened once
// and reused while the clip stays active, handed on to the next clip of the same file (the two
// halves of a split scene share one reader across the cut). A reader whose clip left stays idle for
// the next clip of its file (a decoder, its picture pools and its threads cost far more to open than
// a seek), at most IdleReaderLimit of them, the longest idle going first; a pass without clips
// releases them all, and those of files no clip of the last look-ahead (preroll) reads go as soon
// as they are idle. Readers are opened ahead for the clips entering next (OpenedAheadSpanMs). Each
// pass posts the frame request of every clip; decode jobs run on the global pool and set the wake
// event when the frame is there, so composing never waits for a decoder.
//
// A clip about to enter whose file is read by a clip that leaves before it enters waits for that
// reader instead of opening another: when it becomes idle, it is rolled ahead to the entering
// clip's first frame. So an edit that keeps returning to the same files holds as many readers as
// clips overlap, however many clips it has.
//
// Threads: every member belongs to the composing thread of the render context; readers share only
// their own core with their jobs.
class decoderpool
{
public:
    // What frame() learnt of a clip's frame.
    enum DecoderFrameStatus { CannotDecode = 0, FileMissing = 2, NoFrame = 4, FrameReady = 5 };

    // deviceManager: the VA-API device of the hardware decoders (one reference is taken) or null.
    decoderpool(const std::shared_ptr<WinEvent> &wakeEvent, AVBufferRef *deviceManager, bool softwareDecoding);
    ~decoderpool();
    decoderpool(const decoderpool &) = delete;
    decoderpool &operator=(const decoderpool &) = delete;

    // One pass for the active clips at the position (by clip uuid): releases the readers of clips
    // that left, reuses or opens a reader per clip and posts the request of its frame. True only
    // when a decode job was started for every clip.
    bool update(const QHash<QString, DocClipPtr> &clips, Time position);
    // The clip's newest frame. False without a slot (status untouched); otherwise status is set
    // and true means the frame answers time exactly (or the stream has ended); an older frame may
    // come back with false. nativeSize and rotation are filled with the frame when given.
    bool frame(const QString &clipUuid, Time time, VideoSample *sample, int *status, QSize *nativeSize = nullptr,
               int *rotation = nullptr);

    // The size the composer draws decoded pictures into (its video bridge's surface): the readers
    // deliver their frames converted to fit it. Empty: frames go out as decoded.
    void setDrawBound(const QSize &bound) { m_drawBound = bound; }
    QSize drawBound() const { return m_drawBound; }
    // The clip's frames go out as decoded from its next request on, whatever the draw bound: an
    // export writes them without composing (DirectFrame), so converting them would be work thrown
    // away. A frame of the clip that is composed after all (a transition) is converted by the
    // bridge on the composing thread. Ends with the clip's slot.
    void deliverDecoded(const QString &clipUuid) { m_decodedClips.insert(clipUuid); }
    // The size of an export's frames that an untouched clip's decoded picture is written at without
    // composing (DirectFrame); empty when frames are always composed (the preview, a watermark). A
    // clip untouched by its settings whose pictures are of that size has its frames go out as
    // decoded from its first one, opened ahead or not: in an edit of short shots, converting the
    // first frames of each for drawing, only to write them from their decoded planes, cost a picture
    // pool of converted frames per reader and the conversions.
    void setDirectSize(const QSize &size) { m_directSize = size; }
    // The decoder threads of the readers opened from now on (0: as many as FFmpeg finds useful).
    void setDecodeThreads(int threads) { m_decodeThreads = threads; }

    // Keeps the frame of every clip that answers its media time at position exactly, so that the
    // readers can go on to the next position (or be released) while that position is composed:
    // frame() gives a held frame for the time it answered. The next hold replaces them.
    void holdFrames(const QHash<QString, DocClipPtr> &clips, Time position);
    // Lets the held frames go (a seek or an edit: the clips may read other media at those times now).
    void releaseHeldFrames() { m_held.clear(); }

    // Clips about to enter (by clip uuid) and the media time each will first be composed at: their
    // readers are opened (or taken idle) and that frame decoded on the global pool, so that a cut or
    // a transition neither opens a file nor waits for a first frame on the composing thread. A clip's
    // reader moves into its slot when the clip enters; pre-rolled readers of clips that are no longer
    // upcoming nor entered are dropped. A clip that can take over the reader of a clip leaving
    // before it enters waits for it (see above).
    void preroll(const QHash<QString, QPair<DocClipPtr, Time>> &upcoming);
    bool isPrerolling(const QString &clipUuid) const { return m_prerolls.contains(clipUuid); }
    // The clip is about to enter and waits for the reader of a clip that leaves first.
    bool isWaitingForReader(const QString &clipUuid) const { return m_waiting.contains(clipUuid); }

    // Makes the readers of the clips not in the set idle.
    void releaseInactive(const QSet<QString> &activeClips);
    // Releases every idle reader.
    void clearSpare();

    bool hasSlot(const QString &clipUuid) const { return m_byClip.contains(clipUuid); }
    int slotCount() const { return m_byClip.size(); }
    // Null for a clip without slot and for a clip whose file is missing.
    std::shared_ptr<mfreadervideo> reader(const QString &clipUuid) const { return m_byClip.value(clipUuid); }
    // How many readers the pool has opened since it was made.
    int openedReaders() const { return m_openedReaders; }
    // How many readers the pool holds now: in slots, rolled ahead and idle.
    int heldReaders() const;
    int idleReaders() const { return m_idle.size(); }

    // How long an entering clip waits for the pre-roll of its reader before it opens one itself.
    static constexpr int PrerollWaitMs = 10000;
    // Idle readers kept for the next clips of their files.
    static constexpr int IdleReaderLimit = 3;
    // New readers are opened ahead only for the clips that enter within this span of the first clip
    // to enter (all clips entering together among them): the look-ahead comes once a second of the
    // edit (framecache::PrerollStepTicks), so the next one opens the clips after those, and a reader
    // opens and decodes its first frame well within that. An edit of one-second shots of as many
    // files would otherwise hold a decoder (its threads and picture pools) for every clip of the
    // four seconds looked ahead, where the edit needs the next one.
    static constexpr int OpenedAheadSpanMs = 1000;
    // An entering clip waits for another clip's reader only when that reader frees this long before
    // the entry: time to seek and decode the first frame ahead.
    static constexpr int HandOverMarginMs = 250;

private:
    // A reader opened ahead on the global pool; finished is set once the job let go of it.
    struct Preroll
    {
        std::shared_ptr<mfreadervideo> reader;
        std::shared_ptr<WinEvent> finished;
    };

    bool prepareClip(const DocClipPtr &clip, Time mediaTime);
    std::shared_ptr<mfreadervideo> takePrerolled(const QString &clipUuid);
    // The idle reader of the file that was idle the shortest time, taken out; null without one.
    std::shared_ptr<mfreadervideo> takeIdle(const QString &path);
    // A reader held for a clip of the file until end.
    struct ReaderHolder
    {
        QString path;
        Time end;
        bool claimed = false;
    };
    // Claims, for a clip of the file entering at entry, a reader that frees at least
    // HandOverMarginMs before; false when there is none.
    static bool claimReaderFreedBefore(QVector<ReaderHolder> &holders, const QString &path, Time entry);
    // Rolls an idle reader ahead for each waiting clip whose file has one.
    void rollWaitingOnIdle();
    // Hands an open reader to an upcoming clip, its frame requested at once.
    void rollAhead(const QString &clipUuid, const std::shared_ptr<mfreadervideo> &reader, Time mediaTime);
    void trimIdle();
    // The reader's pictures are written as decoded at directSize (DirectFrame::fitsFrame's size test).
    static bool fitsDirectSize(const mfreadervideo &reader, const QSize &directSize);
    // Releases the idle readers of files that no clip of the last look-ahead reads.
    void releaseIdleNotWanted();
    // Releases the idle readers of files that no clip about to enter reads: the composed position
    // has passed their clips, and a decoder held for nothing holds its threads and picture pools.
    void releaseIdleNotUpcoming(const QHash<QString, QPair<DocClipPtr, Time>> &upcoming);

    struct HeldFrame
    {
        VideoSample sample;
        std::int64_t time = 0;
        QSize nativeSize;
        int rotation = 0;
    };

    std::shared_ptr<WinEvent> m_wakeEvent;
    QHash<QString, HeldFrame> m_held;
    // A null reader is the slot of a clip whose file did not exist when the slot was made.
    QHash<QString, std::shared_ptr<mfreadervideo>> m_byClip;
    // Longest idle first.
    QList<std::shared_ptr<mfreadervideo>> m_idle;
    QHash<QString, Preroll> m_prerolls;
    // The clips of the last pass, and the upcoming clips that wait for one of their readers.
    QHash<QString, DocClipPtr> m_active;
    QHash<QString, QPair<DocClipPtr, Time>> m_waiting;
    // The files of the clips of the last look-ahead.
    QSet<QString> m_upcomingFiles;
    AVBufferRef *m_deviceManager = nullptr;
    bool m_softwareDecoding = false;
    QSize m_drawBound;
    QSize m_directSize;
    int m_decodeThreads = 0;
    QSet<QString> m_decodedClips;
    int m_openedReaders = 0;
};
