#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Ready-to-upload pictures of the preview's photo clips. Each photo file is decoded once at reduced
// size and shared by every clip that shows it; a clip's picture is first cut from that reduced image
// (at once) and then read sharp from the file in the background, announced by imageUpdated.
//
// Crops are fractions of the photo as stored (its orientation tag not applied). Every picture the
// cache hands out, coarse or sharp, is turned by minus the file's orientation, so the two agree.
//
// Threads: every table below is guarded by m_mutex; files are decoded outside it. Load jobs run on
// the process-wide pool and emit imageUpdated there. The destructor waits for the jobs it started.
class photocache : public QObject
{
    Q_OBJECT
public:
    // Reads the rectangle (fractions of the stored picture) of a file, fitted into a size, with its
    // orientation tag applied; a null image when it cannot. Tests put their own in front of the file.
    using CropReader = std::function<QImage(const QString &path, const QRectF &crop, const QSize &maxSize)>;

    explicit photocache(int capacity, QObject *parent = nullptr, CropReader reader = {});
    // Waits for every load job it started.
    ~photocache() override;

    // Set once after construction, before the first image.
    void setMaxSize(const QSize &size);
    void setMirrorVertically(bool mirror);

    // The clip's picture, registering the clip first when needed; null when the file cannot be
    // read. With asynchronous set the answer may be coarse and a sharper one follows (imageUpdated).
    QImage image(const QString &uid, const QString &path, const QRectF &crop, bool asynchronous);
    // The reduced whole photo of the clip's source and its orientation; null (rotation untouched)
    // when the clip is not registered.
    QImage sourceImage(const QString &uid, int *rotation) const;

    // How many clips and decoded files the cache holds.
    int clipCount() const;
    int sourceCount() const;

signals:
    // From a pool thread: a background load stored a new picture for the clip.
    void imageUpdated(QString uid);

private:
    struct PhotoSource
    {
        QString path;
        QImage image;
        int rotation = 0;
        int useCount = 0;
    };
    struct PhotoEntry
    {
        std::shared_ptr<PhotoSource> source;
        QRectF crop;
        QImage image;
        bool loading = false;
    };

    bool registerClip(const QString &uid, const QString &path, const QRectF &crop);
    void removeLocked(const QString &uid);
    void cutLocked(PhotoEntry &entry, const QRectF &crop);
    void request(const QString &uid, const QRectF &crop, bool synchronous);
    void load(const QString &uid);
    QImage readSharp(const QString &path, const QRectF &crop, int rotation) const;
    QImage prepared(QImage image) const;
    void jobEnded();

    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<PhotoSource>> m_sources;
    QHash<QString, PhotoEntry> m_entries;
    QStringList m_order; // most recently used first
    const int m_capacity;
    QSize m_maxSize{-1, -1};
    bool m_mirrorVertically = false;
    CropReader m_reader;
    // Load jobs started and not yet ended; the destructor waits for 0.
    int m_runningJobs = 0;
    std::condition_variable m_jobsEnded;
};
