#pragma once
// One per-item thumbnail: a video frame at a position, an audio file's cover picture or a photo,
// made on a pool thread and handed to the generator, which stores it and announces it. Every job
// ends in exactly one imageReady or failed, unless the generator is going away.
//
// Threads: made on the generator's thread, run once on a pool thread, deleted by the pool.

#include <QRunnable>
#include <QSize>
#include <QString>

#include <cstdint>

class ThumbGenerator;

class thumbjob : public QRunnable
{
public:
    // kind: the clip type (2 video, 4 audio, 32 photo); position in ticks, -1 when not a video.
    thumbjob(ThumbGenerator *generator, const QString &path, std::int64_t position, const QSize &size,
             const QString &uuid, int kind, int aspectMode);
    void run() override;

private:
    void videoThumbnail();
    void audioThumbnail();
    void photoThumbnailJob();

    ThumbGenerator *m_generator = nullptr;
    QString m_path;
    std::int64_t m_position = -1;
    QSize m_size;
    QString m_uuid;
    int m_kind = 0;
    int m_aspectMode = Qt::KeepAspectRatio;
};
