#pragma once

#include <QObject>
#include <QPixmap>

#include <cstdint>
#include <memory>

class QBrush;
class QModelIndex;
class QWidget;
class ThumbDiskWriter;
class ThumbGenerator;

// The one place every tile takes its picture from: library tiles, project tiles, the player's cover
// and the timeline's clips. An answer always comes at once: from memory, from a JPEG kept in the
// current project's "imagecache" folder (video only), or as a placeholder while the engine's
// ThumbGenerator makes the thumbnail in the background; when it arrives, the widgets and model items
// that asked are repainted and ask again.
//
// Three memory caches: placeholders and colour tiles; source pictures as generated, at the
// generation size (the largest of three theme tile sizes, so one decode serves every smaller tile);
// finished tiles, turned, mirrored, scaled and cropped to the size asked for. Files that do not exist
// or could not be read are remembered for as long as the cache lives and get the no-thumbnail
// placeholder from then on.
//
// Threads: GUI thread only. The generator's signals come from its worker threads and reach the cache
// queued. The generator's workers put each picture in a pixmap's form and cut the tiles ordered for it
// before they announce it (a step the cache registers); the orders are the one state they share, under
// the lock of ThumbTileOrders. The JPEGs of the project's folder are encoded and written by a
// ThumbDiskWriter on its own thread, which is told when another project becomes current; whether a
// picture is there is asked of the writer's listing of the folder, never of the folder itself.
class ThumbCache : public QObject
{
public:
    // What a returned picture is.
    enum ThumbState {
        ThumbReady = 0,      // the thumbnail itself
        ThumbGenerating = 1, // a placeholder; the thumbnail is on its way
        ThumbNone = 2        // a placeholder; there is and will be no thumbnail
    };

    explicit ThumbCache(QObject *parent = nullptr);
    ~ThumbCache() override;

    // The application's cache, made on first use beside the application's system tools and configured
    // as the shell configures it: caches of 10, 100 and 50 MB, thumbnails at a tenth of an item's
    // duration, texts and theme read.
    static ThumbCache *instance();

    // The picture of a media file (kinds 2 video, 4 audio, 32 photo) for a tile widget, which is
    // repainted when a thumbnail still on its way arrives. Other kinds get the no-thumbnail placeholder.
    QPixmap thumbnailFor(const QString &ownerId, const QString &path, int kind, const QSize &size, double pixelRatio,
                         std::int64_t position, bool flipVertical, bool flipHorizontal, int rotation, QWidget *widget,
                         int *state = nullptr);
    // The picture of a media-library item; the model announces the item changed when it arrives. A
    // hovered video whose preview has started shows the frames of its strip instead.
    QPixmap libraryThumbnail(const QModelIndex &index, const QSize &size, double pixelRatio, int *state = nullptr);
    // The tile of a colour or gradient clip.
    QPixmap thumbnail(const QString &colorId, const QBrush &brush, const QSize &size, double pixelRatio);
    QPixmap generatingPlaceholder(int kind, const QSize &size, double pixelRatio);
    QPixmap noThumbPlaceholder(int kind, const QSize &size, double pixelRatio);

    double thumbPositionRatio() const;
    void setThumbPositionRatio(double ratio);
    void setFirstCacheCapacity(int megabytes);
    void setSecondCacheCapacity(int megabytes);
    void setThirdCacheCapacity(int megabytes);

    // Re-reads the theme's font, colour and tile sizes; the placeholders are drawn anew.
    void updateStyle();
    void retranslate();

    // The generator asked instead of the engine's (benchmarks and tests that need their own pool);
    // null returns to the engine's.
    void setGenerator(ThumbGenerator *generator);
    // The generator asked now: the one set, else the engine's.
    ThumbGenerator *generator() const;
    // The writer of the project's JPEGs used instead of the cache's own (tests that watch it); null
    // returns to the cache's own. Set while no picture waits to be written.
    void setDiskWriter(ThumbDiskWriter *writer);
    // Waits until the pictures handed to the writer are written (or dropped with their project);
    // false when the time ran out.
    bool waitForDiskWrites(int msecs);
    // The size thumbnails are generated at, in device-independent pixels.
    QSize generationSize() const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
