#include "widgets/thumbcache.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "engine/core.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "foundation/time.h"
#include "library/medialibrarymodel.h"
#include "storage/documentsstorage.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/icons/cresourcecache.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "widgets/pixmapimageform.h"
#include "widgets/thumbdiskwriter.h"
#include "widgets/thumbkey.h"
#include "widgets/thumbtile.h"
#include "widgets/thumbtileorders.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

namespace {

const QString kGeneratingPath = QStringLiteral("Generating");
const QString kNoThumbPath = QStringLiteral("NoThumb");

QSize orGenerationSize(const QSize &size, const QSize &generationSize)
{
    return size.isEmpty() ? generationSize : size;
}

QSize devicePixels(const QSize &size, double ratio)
{
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

QString noThumbPicture(int kind)
{
    switch (kind) {
    case Enums::AudioClip:
        return QStringLiteral(":/svg/thumb-no-audio.svg");
    case Enums::PhotoClip:
        return QStringLiteral(":/svg/thumb-no-photo.svg");
    default:
        return QStringLiteral(":/svg/thumb-no-video.svg");
    }
}

// Colour items keep their gradients in unit coordinates: the line is scaled to the tile's shorter
// side and centred on the tile, so a tile of any shape shows the whole gradient.
QLinearGradient fitLinearGradient(const QLinearGradient &gradient, const QSize &size)
{
    const double side = std::min(size.width(), size.height());
    QPointF start = gradient.start() * side;
    QPointF finalStop = gradient.finalStop() * side;
    const QPointF shift = QPointF(size.width() / 2.0, size.height() / 2.0) - (start + finalStop) / 2.0;
    QLinearGradient fitted(start + shift, finalStop + shift);
    fitted.setStops(gradient.stops());
    fitted.setSpread(gradient.spread());
    return fitted;
}

} // namespace

// Owns the three memory caches and the bookkeeping of requests; it is also the receiver of the
// generator's signals, which arrive queued on the GUI thread.
class ThumbCache::Private : public QObject
{
public:
    ThumbGenerator *generator() const
    {
        if (chosenGenerator)
            return chosenGenerator;
        return core::instance().thumbGenerator();
    }

    QPixmap tilePixmap(const ThumbKey &key, QString *requestKey, int *state);
    QPixmap sourcePixmap(const ThumbKey &key, bool *generating, QString *requestKey);
    void connectGenerator(ThumbGenerator *generator);
    void onThumbnailFinished(ThumbGenerator *generator, const QString &requestKey);
    void addPendingWidget(const QString &requestKey, QWidget *widget);

    // The disk cache of video thumbnails: only for a video key with an owner id that may name a file,
    // while a project is open. Empty when there is none.
    QString diskCacheFolder(const ThumbKey &key);
    // The picture kept in the project's folder for the key, found through the writer's listing of
    // the folder (a look at the file itself only while the listing is being read). When it is not
    // there, the pictures of the owner's earlier positions are removed.
    bool loadFromDisk(const ThumbKey &key, const QString &folder, QPixmap *source);
    // Hands the picture to the writer for the project's folder, which it becomes the open one.
    void keepOnDisk(const ThumbKey &key, const QString &folder, const QImage &image);
    ThumbDiskWriter *diskWriter();
    // Follows the host's current project, so that the writer closes a project's folder as the project
    // stops being current.
    void followCurrentDocument(IDocumentHost *host);
    static QString diskFileName(const ThumbKey &key, const QString &ownerId, const QString &position);

    QPixmap placeholder(const QString &path, int kind, const QSize &size, double pixelRatio);
    QPixmap drawGeneratingPlaceholder(const QSize &size, double pixelRatio) const;
    static QPixmap drawNoThumbPlaceholder(int kind, const QSize &size, double pixelRatio);

    QPointer<ThumbGenerator> chosenGenerator;
    QPointer<ThumbGenerator> connectedGenerator;
    QMetaObject::Connection readyConnection;
    QMetaObject::Connection failedConnection;

    CResourceCache placeholderCache;
    CResourceCache sourceCache;
    CResourceCache tileCache;
    QSet<QString> missingFiles;
    QHash<QString, QPersistentModelIndex> pendingItems;
    QHash<QString, QList<QPointer<QWidget>>> pendingWidgets;
    // Shared with the generator's workers, which outlive no generator but may outlive this cache.
    const std::shared_ptr<ThumbTileOrders> tileOrders = std::make_shared<ThumbTileOrders>();

    QSize generationSize;
    double positionRatio = 0.1;
    QFont font;
    QColor textColor;
    QString generatingText;
    // Knows where each project's "imagecache" folder is; it lists no projects of its own.
    DocumentsStorage projectFolders;
    IDocumentHost *followedHost = nullptr;
    QMetaObject::Connection hostConnection;
    ThumbDiskWriter *chosenWriter = nullptr;
    // Made on the first picture to keep; its end writes what still waits for the open folder.
    std::unique_ptr<ThumbDiskWriter> ownWriter;
};

ThumbCache::ThumbCache(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

ThumbCache::~ThumbCache() = default;

ThumbCache *ThumbCache::instance()
{
    static QPointer<ThumbCache> cache;
    if (!cache) {
        cache = new ThumbCache(&CSystemTools::instance());
        cache->setFirstCacheCapacity(10);
        cache->setSecondCacheCapacity(100);
        cache->setThirdCacheCapacity(50);
        cache->setThumbPositionRatio(0.1);
        cache->retranslate();
        cache->updateStyle();
    }
    return cache;
}

QPixmap ThumbCache::thumbnailFor(const QString &ownerId, const QString &path, int kind, const QSize &size,
                                 double pixelRatio, std::int64_t position, bool flipVertical, bool flipHorizontal,
                                 int rotation, QWidget *widget, int *state)
{
    int result = ThumbNone;
    QPixmap pixmap;
    if (kind == Enums::VideoClip || kind == Enums::AudioClip || kind == Enums::PhotoClip) {
        ThumbKey key;
        key.ownerId = ownerId;
        key.path = path;
        key.kind = kind;
        key.size = size;
        key.pixelRatio = pixelRatio;
        key.position = position;
        key.flipVertical = flipVertical;
        key.flipHorizontal = flipHorizontal;
        key.rotation = rotation;
        QString requestKey;
        pixmap = d->tilePixmap(key, &requestKey, &result);
        if (result == ThumbGenerating && !requestKey.isEmpty())
            d->addPendingWidget(requestKey, widget);
    } else {
        pixmap = noThumbPlaceholder(kind, size, pixelRatio);
    }
    if (state)
        *state = result;
    return pixmap;
}

QPixmap ThumbCache::libraryThumbnail(const QModelIndex &index, const QSize &size, double pixelRatio, int *state)
{
    if (state)
        *state = ThumbNone;
    const int kind = index.data(MediaLibraryModel::ClipTypeRole).toInt();

    const qint64 previewStart = index.data(MediaLibraryModel::PreviewStartRole).toLongLong();
    if (index.data(MediaLibraryModel::IsVideoRole).toBool() && previewStart != 0 &&
        index.data(MediaLibraryModel::PreviewEnabledRole).toBool()) {
        const int delayMs = Cpalette::current()->metric(1018);
        if (QDateTime::currentMSecsSinceEpoch() - delayMs - previewStart > 0) {
            ThumbGenerator *generator = d->generator();
            generator->loadFrameStrip(index.data(MediaLibraryModel::SourcePathRole).toString());
            const QImage frame = generator->nextStripFrame();
            if (!frame.isNull()) {
                const QSize target = devicePixels(size, pixelRatio);
                QPixmap scaled =
                    QPixmap::fromImage(frame.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
                QPixmap cropped = scaled.copy((scaled.width() - target.width()) / 2,
                                              (scaled.height() - target.height()) / 2, target.width(), target.height());
                cropped.setDevicePixelRatio(pixelRatio);
                if (state)
                    *state = ThumbReady;
                return cropped;
            }
        }
    }

    if (kind == Enums::VideoClip || kind == Enums::AudioClip || kind == Enums::PhotoClip) {
        const QVariant duration = index.data(MediaLibraryModel::DurationRole);
        const Time length = duration.canConvert<Time>() ? duration.value<Time>() : Time(0);
        ThumbKey key;
        key.ownerId = index.data(MediaLibraryModel::ItemUuidRole).toString();
        key.path = index.data(MediaLibraryModel::SourcePathRole).toString();
        key.kind = kind;
        key.size = size;
        key.pixelRatio = pixelRatio;
        const Time position = (length.isValid() ? length : Time(0)) * d->positionRatio;
        key.position = position.isValid() ? position.ticks() : 0;
        QString requestKey;
        int result = ThumbNone;
        const QPixmap pixmap = d->tilePixmap(key, &requestKey, &result);
        if (result == ThumbGenerating && !requestKey.isEmpty())
            d->pendingItems.insert(requestKey, QPersistentModelIndex(index));
        if (state)
            *state = result;
        return pixmap;
    }
    return noThumbPlaceholder(kind, size, pixelRatio);
}

QPixmap ThumbCache::thumbnail(const QString &colorId, const QBrush &brush, const QSize &size, double pixelRatio)
{
    ThumbKey key;
    key.ownerId = colorId;
    key.path = colorId;
    key.kind = Enums::ColorClip;
    key.size = orGenerationSize(size, d->generationSize);
    key.pixelRatio = pixelRatio;
    const QString keyString = key.toString();
    QPixmap pixmap;
    if (d->placeholderCache.find(keyString, &pixmap))
        return pixmap;
    pixmap = createPixmap(key.size, pixelRatio);
    const QGradient *gradient = brush.gradient();
    if (!gradient || gradient->type() == QGradient::LinearGradient) {
        QPainter painter(&pixmap);
        const QRect area(QPoint(0, 0), key.size);
        if (gradient)
            painter.fillRect(area,
                             QBrush(fitLinearGradient(*static_cast<const QLinearGradient *>(gradient), key.size)));
        else
            painter.fillRect(area, brush);
    }
    d->placeholderCache.insert(keyString, pixmap);
    return pixmap;
}

QPixmap ThumbCache::generatingPlaceholder(int kind, const QSize &size, double pixelRatio)
{
    return d->placeholder(kGeneratingPath, kind, size, pixelRatio);
}

QPixmap ThumbCache::noThumbPlaceholder(int kind, const QSize &size, double pixelRatio)
{
    return d->placeholder(kNoThumbPath, kind, size, pixelRatio);
}

double ThumbCache::thumbPositionRatio() const
{
    return d->positionRatio;
}

void ThumbCache::setThumbPositionRatio(double ratio)
{
    d->positionRatio = ratio;
}

void ThumbCache::setFirstCacheCapacity(int megabytes)
{
    d->placeholderCache.setCacheLimit(megabytes);
}

void ThumbCache::setSecondCacheCapacity(int megabytes)
{
    d->sourceCache.setCacheLimit(megabytes);
}

void ThumbCache::setThirdCacheCapacity(int megabytes)
{
    d->tileCache.setCacheLimit(megabytes);
}

void ThumbCache::updateStyle()
{
    Cpalette *palette = Cpalette::current();
    d->font = makeFont(palette->metric(1009), 50, QStringLiteral("Tahoma"));
    d->textColor = palette->color(1012);
    d->placeholderCache.clear();
    d->generationSize = QSize()
                            .expandedTo(palette->defaultSize(1005))
                            .expandedTo(palette->defaultSize(1007))
                            .expandedTo(palette->defaultSize(1003));
}

void ThumbCache::retranslate()
{
    d->generatingText = QStringLiteral("Создание миниатюры…");
    d->placeholderCache.clear();
}

ThumbGenerator *ThumbCache::generator() const
{
    return d->generator();
}

void ThumbCache::setGenerator(ThumbGenerator *generator)
{
    d->chosenGenerator = generator;
}

void ThumbCache::setDiskWriter(ThumbDiskWriter *writer)
{
    d->chosenWriter = writer;
}

bool ThumbCache::waitForDiskWrites(int msecs)
{
    ThumbDiskWriter *writer = d->chosenWriter ? d->chosenWriter : d->ownWriter.get();
    return !writer || writer->waitUntilIdle(msecs);
}

QSize ThumbCache::generationSize() const
{
    return d->generationSize;
}

// Tile algorithm -----------------------------------------------------------------------------------

QPixmap ThumbCache::Private::tilePixmap(const ThumbKey &key, QString *requestKey, int *state)
{
    const QString keyString = key.toString();
    QPixmap tile;
    if (tileCache.find(keyString, &tile)) {
        *state = ThumbReady;
        return tile;
    }

    ThumbKey sourceKey = key;
    sourceKey.flipVertical = false;
    sourceKey.flipHorizontal = false;
    sourceKey.rotation = 0;
    if (!key.size.isEmpty()) {
        const bool smaller = key.size.width() < generationSize.width() || key.size.height() < generationSize.height();
        sourceKey.size = smaller ? generationSize : QSize();
    }

    bool generating = true;
    const QPixmap source = sourcePixmap(sourceKey, &generating, requestKey);
    if (source.isNull()) {
        // The tile is made beside its picture when that is finished.
        if (generating && !requestKey->isEmpty() && !sourceKey.size.isEmpty())
            tileOrders->order(*requestKey, keyString, key);
        *state = generating ? ThumbGenerating : ThumbNone;
        return placeholder(generating ? kGeneratingPath : kNoThumbPath, key.kind, key.size, key.pixelRatio);
    }
    *state = ThumbReady;
    // At least the generation size: the caller fits the natural picture itself.
    if (sourceKey.size.isEmpty())
        return source;

    const PixmapImageForm form = PixmapImageForm::current();
    tile = form.wrap(ThumbTile::make(source.toImage(), key, form));
    tile.setDevicePixelRatio(key.pixelRatio);
    tileCache.insert(keyString, tile);
    return tile;
}

QPixmap ThumbCache::Private::sourcePixmap(const ThumbKey &key, bool *generating, QString *requestKey)
{
    *generating = true;
    requestKey->clear();
    if (missingFiles.contains(key.path)) {
        *generating = false;
        return QPixmap();
    }
    const QString keyString = key.toString();
    QPixmap source;
    if (sourceCache.find(keyString, &source))
        return source;
    if (key.path.isEmpty()) {
        *generating = false;
        return QPixmap();
    }
    if (!QFileInfo::exists(key.path)) {
        missingFiles.insert(key.path);
        *generating = false;
        return QPixmap();
    }

    *requestKey = keyString;
    ThumbGenerator *thumbGenerator = generator();
    connectGenerator(thumbGenerator);
    if (thumbGenerator->isQueued(keyString))
        return QPixmap();

    if (key.kind == Enums::VideoClip) {
        const QString folder = diskCacheFolder(key);
        if (!folder.isEmpty() && loadFromDisk(key, folder, &source)) {
            source.setDevicePixelRatio(key.pixelRatio);
            sourceCache.insert(keyString, source);
            return source;
        }
    }

    const QSize size = key.size.isValid() ? devicePixels(key.size, key.pixelRatio) : key.size;
    switch (key.kind) {
    case Enums::VideoClip:
        thumbGenerator->requestVideoThumbnail(key.path, key.position, keyString, size, Qt::KeepAspectRatioByExpanding);
        break;
    case Enums::AudioClip:
        thumbGenerator->requestAudioThumbnail(key.path, keyString, size, Qt::KeepAspectRatioByExpanding);
        break;
    case Enums::PhotoClip:
        thumbGenerator->requestPhotoThumbnail(key.path, keyString, size, Qt::KeepAspectRatioByExpanding);
        break;
    default:
        break;
    }
    return QPixmap();
}

void ThumbCache::Private::connectGenerator(ThumbGenerator *generator)
{
    if (generator == connectedGenerator)
        return;
    disconnect(readyConnection);
    disconnect(failedConnection);
    connectedGenerator = generator;
    // The answers are emitted on the generator's workers and queued here: one may still be on its way
    // when the generator is destroyed, so each answer checks that it is still there.
    // Its pictures reach this thread in the form a pixmap keeps them, made on its workers: taking one
    // in is then a wrap, not a conversion of every pixel in the middle of a frame.
    // The tiles ordered meanwhile are made there too.
    generator->setImageFinisher(
        [form = PixmapImageForm::current(), orders = tileOrders](const QString &uuid, QImage image) {
            image = form.convert(std::move(image));
            ThumbTileOrders::Tiles tiles;
            for (const auto &tile : orders->takeOrders(uuid))
                tiles.append({tile.first, ThumbTile::make(image, tile.second, form)});
            orders->deliver(uuid, std::move(tiles));
            return image;
        });
    const QPointer<ThumbGenerator> guarded(generator);
    readyConnection = connect(generator, &ThumbGenerator::imageReady, this, [this, guarded](const QString &key) {
        if (guarded)
            onThumbnailFinished(guarded, key);
    });
    failedConnection = connect(generator, &ThumbGenerator::failed, this, [this, guarded](const QString &key) {
        if (guarded)
            onThumbnailFinished(guarded, key);
    });
}

void ThumbCache::Private::onThumbnailFinished(ThumbGenerator *generator, const QString &requestKey)
{
    if (!pendingItems.contains(requestKey) && !pendingWidgets.contains(requestKey)) {
        tileOrders->forget(requestKey);
        return;
    }
    QImage image = generator->image(requestKey);
    const ThumbKey key = ThumbKey::fromString(requestKey);
    if (!image.isNull()) {
        // Forgotten by the generator first, so that this holds the picture's only reference: its ratio is
        // set without a copy, and the disk writer, which then shares it, only reads it.
        generator->cancel(requestKey);
        image.setDevicePixelRatio(key.pixelRatio);
        if (key.kind == Enums::VideoClip) {
            const QString folder = diskCacheFolder(key);
            if (!folder.isEmpty())
                keepOnDisk(key, folder, image);
        }
        const PixmapImageForm form = PixmapImageForm::current();
        QPixmap pixmap = form.wrap(std::move(image));
        pixmap.setDevicePixelRatio(key.pixelRatio);
        sourceCache.insert(requestKey, pixmap);
        for (auto &tile : tileOrders->takeDelivered(requestKey)) {
            const double ratio = tile.second.devicePixelRatio();
            QPixmap made = form.wrap(std::move(tile.second));
            made.setDevicePixelRatio(ratio);
            tileCache.insert(tile.first, made);
        }
    } else {
        tileOrders->forget(requestKey);
        if (!key.path.isEmpty())
            missingFiles.insert(key.path);
    }

    const auto item = pendingItems.find(requestKey);
    if (item != pendingItems.end()) {
        const QPersistentModelIndex index = item.value();
        pendingItems.erase(item);
        if (index.isValid()) {
            auto *model = const_cast<QAbstractItemModel *>(index.model());
            const QModelIndex changed(index);
            emit model->dataChanged(changed, changed, {Qt::DisplayRole});
        }
    }
    const auto widgets = pendingWidgets.find(requestKey);
    if (widgets != pendingWidgets.end()) {
        const QList<QPointer<QWidget>> waiting = widgets.value();
        pendingWidgets.erase(widgets);
        for (const QPointer<QWidget> &widget : waiting) {
            if (widget)
                widget->update();
        }
    }
}

void ThumbCache::Private::addPendingWidget(const QString &requestKey, QWidget *widget)
{
    // A request without a widget is still recorded, so that its arrival is taken in.
    QList<QPointer<QWidget>> &widgets = pendingWidgets[requestKey];
    if (!widget)
        return;
    for (const QPointer<QWidget> &each : qAsConst(widgets)) {
        if (each == widget)
            return;
    }
    widgets.append(widget);
}

QString ThumbCache::Private::diskCacheFolder(const ThumbKey &key)
{
    if (key.kind != Enums::VideoClip || !ThumbKey::isFileSafeOwnerId(key.ownerId))
        return QString();
    IDocumentHost *host = IDocumentHost::instance();
    followCurrentDocument(host);
    Document *document = host ? host->currentDocument() : nullptr;
    return document ? projectFolders.imageCacheDir(document) : QString();
}

bool ThumbCache::Private::loadFromDisk(const ThumbKey &key, const QString &folder, QPixmap *source)
{
    ThumbDiskWriter *writer = diskWriter();
    writer->setOpenFolder(folder);
    const QString name = diskFileName(key, key.ownerId, QString::number(key.position));
    const QString file = folder + QLatin1Char('/') + name;
    const ThumbDiskWriter::Presence presence = writer->presence(folder, name);
    const bool there =
        presence == ThumbDiskWriter::Present || (presence == ThumbDiskWriter::Unknown && QFileInfo::exists(file));
    if (there)
        return source->load(file);
    // At most one picture per owner and size: one taken at an earlier position goes.
    writer->removeMatching(folder, diskFileName(key, key.ownerId, QStringLiteral("*")), name);
    return false;
}

void ThumbCache::Private::keepOnDisk(const ThumbKey &key, const QString &folder, const QImage &image)
{
    ThumbDiskWriter *writer = diskWriter();
    writer->setOpenFolder(folder);
    // At most one picture per owner and size, as a request for a new position keeps it: a picture of
    // an older position still waiting to be written would otherwise come back beside this one.
    writer->write(folder, diskFileName(key, key.ownerId, QString::number(key.position)), image,
                  diskFileName(key, key.ownerId, QStringLiteral("*")));
}

ThumbDiskWriter *ThumbCache::Private::diskWriter()
{
    if (chosenWriter)
        return chosenWriter;
    if (!ownWriter)
        ownWriter = std::make_unique<ThumbDiskWriter>();
    return ownWriter.get();
}

void ThumbCache::Private::followCurrentDocument(IDocumentHost *host)
{
    if (host == followedHost)
        return;
    disconnect(hostConnection);
    followedHost = host;
    if (!host)
        return;
    // Nothing is written for a project once another one is current: its folder may go next (a
    // deleted project), and a late picture would bring it back. The next picture names the new one.
    hostConnection = host->connectCurrentDocumentChanged(this, [this](Document *) {
        if (ThumbDiskWriter *writer = chosenWriter ? chosenWriter : ownWriter.get())
            writer->setOpenFolder(QString());
    });
}

QString ThumbCache::Private::diskFileName(const ThumbKey &key, const QString &ownerId, const QString &position)
{
    // The generation size in device pixels; a natural-size key gives negative numbers.
    const int width = qRound(key.size.width() * key.pixelRatio);
    const int height = qRound(key.size.height() * key.pixelRatio);
    return QStringLiteral("L%1_W%2_H%3_P%4.jpg").arg(ownerId).arg(width).arg(height).arg(position);
}

// Placeholders -------------------------------------------------------------------------------------

QPixmap ThumbCache::Private::placeholder(const QString &path, int kind, const QSize &size, double pixelRatio)
{
    ThumbKey key;
    key.path = path;
    key.kind = kind;
    key.size = orGenerationSize(size, generationSize);
    key.pixelRatio = pixelRatio;
    const QString keyString = key.toString();
    QPixmap pixmap;
    if (placeholderCache.find(keyString, &pixmap))
        return pixmap;
    pixmap = path == kGeneratingPath ? drawGeneratingPlaceholder(key.size, pixelRatio)
                                     : drawNoThumbPlaceholder(kind, key.size, pixelRatio);
    placeholderCache.insert(keyString, pixmap);
    return pixmap;
}

QPixmap ThumbCache::Private::drawGeneratingPlaceholder(const QSize &size, double pixelRatio) const
{
    QPixmap pixmap = createPixmap(size, pixelRatio);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.setOpacity(0.3);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, generatingText);
    return pixmap;
}

QPixmap ThumbCache::Private::drawNoThumbPlaceholder(int kind, const QSize &size, double pixelRatio)
{
    QPixmap pixmap = createPixmap(size, pixelRatio);
    CIcon *icon = CIconRepo::instance().icon(noThumbPicture(kind));
    const QSize bounds(qRound(size.width() / 2.0), qRound(size.height() / 2.0));
    const QSize pictureSize = icon->defaultSize().scaled(bounds, Qt::KeepAspectRatio);
    if (!pictureSize.isEmpty()) {
        QPainter painter(&pixmap);
        painter.setOpacity(0.3);
        icon->paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, pictureSize, QColor(), CIcon::Normal);
    }
    return pixmap;
}
