#pragma once

#include "document/clipproperties.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

#include <mutex>

class ISceneComposer;
class playbackscene;

// The crop editor's source pictures: the focused clip, uncropped and without effects, rendered by
// the frame-cache thread beside every composed frame, so that the editor's picture follows the
// presented frame during playback.
//
// Threads: renderNow() and record() run on the frame-cache thread; pixmapFor() on the GUI thread;
// clear() on either. m_lock guards every member.
class cropsourcestore
{
public:
    static constexpr int MaxRecords = 30;

    // The source picture of the position being rendered now, at the frame size; false when none
    // could be made.
    bool renderNow(ISceneComposer &composer, playbackscene &scene, const QSize &frameSize);
    // A source picture beside a frame composed ahead, kept with its position and the focused clip.
    bool record(ISceneComposer &composer, playbackscene &scene, const QSize &frameSize, qint64 position,
                const QString &focusClipUuid);

    void clearRecords();
    void clearImage();
    int recordCount() const;

    struct Request
    {
        QString clipUuid;
        qint64 presentedPosition = 0; // ticks, the most negative value when nothing was presented
        qint64 framePeriod = 0;
        bool scrubbing = false;
        QSize requestedSize;
        QSize frameSize;
        ClipProperties::RotateFlipStruct rotateFlip;
    };
    // The picture of a video clip for the crop editor, remade only when the source changed.
    QPixmap videoPixmap(const Request &request);

    // The part of the frame the editor shows for a requested size: the request (transposed for a
    // quarter turn) fitted into the frame, centred.
    static QRect sourceRect(const QSize &frameSize, const QSize &requestedSize, int angleDegrees);
    // Rotation by the angle, then the mirroring flags.
    static QImage orient(const QImage &picture, const ClipProperties::RotateFlipStruct &rotateFlip);

private:
    struct Record
    {
        qint64 position = 0;
        QString clipUuid;
        QImage image;
    };

    mutable std::mutex m_lock;
    qint64 m_lastRecordPosition = 0;
    bool m_lastRecordPositionSet = false;
    bool m_updated = false;
    QPixmap m_pixmap;
    QImage m_image;
    QVector<Record> m_records; // oldest first
};
