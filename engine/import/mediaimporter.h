#pragma once

#include "library/imediaimporter.h"
#include "platform/base/hresult.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QThreadPool;
struct AVBufferRef;

// Decides whether a file the user adds can be used, what kind of clip it makes, and fills the facts
// the editor needs later (size, rotation, durations, codecs, audio presence) into the file's library
// record. One importer per process (core::mediaImporter).
//
// Threads: importMedia and importFile run on the callers' worker threads, several files at once;
// they read only the software-decoding flag (atomic) and the device manager (under m_deviceMutex),
// which the player core sets from the GUI thread. The pool belongs to the thread that made the
// importer. streamMetadata is reentrant.
class mediaimporter : public QObject, public IMediaImporter
{
    Q_OBJECT
public:
    // Probe results are sets of these bits; two names share a value each.
    enum MediaImportState {
        Done = 0,
        SourceFileNotFound = 1,
        UnsupportedMedia = 1,
        NoAudioVideo = 2,
        VideoDecoderNotFound = 2,
        AudioDecoderNotFound = 4,
        RemuxError = 8,
        CantCreatePath = 16,
        MissedActualImageFmt = 32,
        ImageDataError = 64,
        UnknownError = 65535
    };
    Q_ENUM(MediaImportState)

    // Without a pool the importer makes its own, half as many threads as the machine has cores.
    explicit mediaimporter(QThreadPool *pool = nullptr);
    // An own pool is cleared and waited for (20 s at most).
    ~mediaimporter() override;

    // Probes decode on the CPU even when a hardware device is set.
    void setSoftwareDecoding(bool softwareDecoding);
    bool softwareDecoding() const { return m_softwareDecoding; }
    // The hardware decoding device (an FFmpeg VA-API device). The same device gives S_OK at once;
    // anything but a VA-API device gives E_INVALIDARG and changes nothing. The importer keeps a
    // reference of its own; null drops the held device.
    HRESULT setDeviceManager(AVBufferRef *deviceManager);

    // Probes the file at the absolute path and fills the item in place: kind, title, file and media
    // properties. True when the file can be used. The error receives
    // "<path> (Файл не найден)" for a file that is not there and
    // "<path> (Неподдерживаемый формат)" for one that cannot be used; the warning
    // "<path> (Аудиодекодер не найден)" for a video used without its sound or an audio file
    // refused for it. Both are left alone otherwise.
    bool importMedia(const QString &path, MediaLibraryItem &item, QString &error, QString &warning) override;
    // The probe without texts: a set of MediaImportState bits, 0 when the file is fine.
    int importFile(const QString &path, MediaLibraryItem &item);

    // Makes (or reuses) the stream copy of the file into "vtemp" of the data folder and sets it as
    // the item's alias path: 0, CantCreatePath or RemuxError. The copy is named by a hash of the
    // source's path, size and modification time, so two files of one name never share a copy and
    // a changed file gets a new one; a copy that exists is complete (see ffmpegremuxer).
    int remuxMts(const QString &path, MediaLibraryItem &item);
    // Whether "mts" files are read through such a copy. FFmpeg reads them directly here, so no.
    static bool remuxesMts() { return false; }

    // Asks a running batch to stop; isIdle tells whether none runs. The library's jobs probe file by
    // file through importMedia, so no batch of the importer's own runs today.
    void requestStop();
    bool isIdle() const { return !m_busy; }
    // Waits until no batch runs; false when timeoutMs passed first. A batch that ends clears
    // m_busy under m_idleLock and wakes m_idleChanged.
    bool waitUntilIdle(int timeoutMs) const;

    // The metadata tags of the file's first video stream (cover pictures are not video), read with
    // FFmpeg; empty when the file cannot be opened or has no video. found, when given, tells whether
    // a video stream was found.
    static QHash<QString, QString> streamMetadata(const QString &path, bool *found = nullptr);

signals:
    void progress(int progressValue);
    void finished();

private:
    std::atomic<bool> m_softwareDecoding{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_busy{false};
    mutable std::mutex m_idleLock;
    mutable std::condition_variable m_idleChanged;
    QThreadPool *m_pool = nullptr;
    bool m_ownPool = false;
    mutable QMutex m_deviceMutex;
    AVBufferRef *m_deviceManager = nullptr;
};
