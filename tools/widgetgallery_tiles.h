// The gallery page of the picture tiles: media-library tiles of every kind and state (a real video
// thumbnail, a photo, a song without cover, a colour, a thumbnail still on its way, a missing file, a
// title beside the delete button), the short lists' tiles with their order badges, the pieces the
// clip painter makes (labels, placeholders, a filter's outlined title), the drag pictures, and a clip
// tile with its close button. Written at device pixel ratios 1 and 1.5 into tiles@1x.png and
// tiles@1.5x.png. The media are made with the ffmpeg program into a temporary folder. Installs the
// theme itself. Included by widgetgallery.cpp only.
#pragma once

#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibrarydelegate.h"
#include "pages/simplelibrarydelegate.h"
#include "uilib/icons/canimationicon.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/abstractclipwidget.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <memory>

namespace gallerytiles {

// Page and render() both fill with this colour, so a widget picture placed on a page shows no edge
// around it.
const QColor kPage(0x22, 0x26, 0x2C);
const QColor kCaption(0xA0, 0xA8, 0xB4);

// Runs the program found on the search path and blocks the calling thread for up to two minutes.
// The result is true only if the process ended in that time with exit code 0; a program that can't
// be started gives false as well. The -y flag overwrites an existing output without asking, as
// nobody is there to answer the question.
inline bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// A moving test picture with a title, the kind of clip a user adds.
inline QString makeVideo(const QTemporaryDir &dir, const QString &name, const QString &colour)
{
    const QString path = dir.filePath(name);
    // The source gives 2 s at 25 frames a second, 50 frames in all. The filled box covers the rows
    // from 250 to the bottom at 360, so two videos made with different colours can be told apart
    // in their thumbnails. The output path has to stay the last argument, after the encoder
    // options that apply to it.
    ffmpeg({"-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=640x360:rate=25:duration=2,drawbox=x=0:y=250:w=640:h=110:t=fill:color=%1")
                .arg(colour),
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    return path;
}

inline QString makePhoto(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs in image pixels, from the top row to the full height of 320, so it must
    // change along with the image height.
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    sky.setColorAt(1, QColor(0xF5, 0xC1, 0x6C));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0x2E, 0x5E, 0x2E));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygon({QPoint(0, 320), QPoint(150, 140), QPoint(300, 320)}));
    painter.drawPolygon(QPolygon({QPoint(180, 320), QPoint(340, 120), QPoint(480, 320)}));
    painter.setBrush(QColor(0xFF, 0xF0, 0xA0));
    painter.drawEllipse(QPoint(380, 80), 30, 30);
    // The painter is closed before the image is saved, so that nothing is still painting on it
    // when its pixels are read.
    painter.end();
    image.save(path);
    return path;
}

// A negative duration means the item gets no Duration property at all, as for the photo with -1; a
// duration of 0 would still be stored. The duration comes from the caller and is not read from the
// file: the song lasts 1 s, yet its item says 61 s.
inline MediaLibraryItem item(Enums::ClipType type, const QString &path, const QString &title, qint64 durationMs)
{
    MediaLibraryItem it = newLibraryItem();
    it.clipType = type;
    it.file = QFileInfo(path);
    it.title = title;
    if (durationMs >= 0)
        it.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(durationMs)));
    return it;
}

// A tile as a timeline or project page draws it from the painter's pieces, for the close button.
class GalleryClipTile : public AbstractClipWidget
{
public:
    // The index is kept as a persistent one, so it keeps pointing at the same item if rows move in
    // the model while the tile lives.
    GalleryClipTile(const QModelIndex &index, QWidget *parent)
        : AbstractClipWidget(parent)
        , m_index(index)
    {
        setTileKind(PictureTile);
        updateStyle();
        retranslate();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The ratio is set before the thumbnail and the label are asked for, because both are made
        // by this same object's painter pieces.
        setDevicePixelRatio(painter.device()->devicePixelRatioF());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The thumbnail is used as a brush and not drawn as a pixmap, so the rounded rectangle
        // cuts its corners. The texture starts at the widget's origin, which is also the corner of
        // rect(), so the picture is not shifted.
        QBrush brush(thumbnailForIndex(size(), m_index));
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRoundedRect(rect(), tileCornerRadius(), tileCornerRadius());
        // The 16 is the margin of 8 on both sides, and 30 more are kept free in the width. For the
        // 200 x 120 tile made below, the label may take 154 x 104.
        const QPixmap label =
            nameLabel(m_index.data(MediaLibraryModel::TitleRole).toString(), size() - QSize(16 + 30, 16));
        painter.drawPixmap(8, 8, label);
    }

private:
    QPersistentModelIndex m_index;
};

struct Tile
{
    QString caption;
    // A plain model index is valid only until the model changes, so tiles are built after the
    // model is filled, and the model must stay as it is while they are in use.
    QModelIndex index;
    QStyle::State state;
    bool deleteButton = false;
};

// One gallery picture with a painter that stays open from the constructor until finish(). All
// positions are in logical pixels; the device pixel ratio of the image scales them.
class Page
{
public:
    Page(double ratio, int width, int height)
        : m_image(QSize(qRound(width * ratio), qRound(height * ratio)), QImage::Format_ARGB32_Premultiplied)
    {
        // The ratio has to be set before the painter begins, since the painter takes its scale
        // from the image at that point. At 1.5, a page of 1520 x 1110 becomes 2280 x 1665 real
        // pixels, while drawing still uses the logical numbers.
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(kPage);
        m_painter.begin(&m_image);
        m_painter.setFont(CUiFont::font(12));
    }

    QPainter &painter() { return m_painter; }
    // Ends the painter, so this is the last call on a page: nothing can be drawn after it.
    QImage finish()
    {
        m_painter.end();
        return m_image;
    }

    void heading(int y, const QString &text)
    {
        m_painter.setPen(QColor(0xE0, 0xE4, 0xEA));
        m_painter.drawText(QRect(16, y, 1200, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    // The text is centred under the rectangle, starting 4 pixels below it, in a box at least 150
    // wide so that captions of small pieces don't wrap at every word. A tile 143 wide gets a box
    // of 163, and a label 90 wide gets 150. The height of 32 limits how far the text can wrap.
    void caption(const QRect &under, const QString &text)
    {
        m_painter.setPen(kCaption);
        const int width = std::max(under.width() + 20, 150);
        m_painter.drawText(QRect(under.center().x() - width / 2, under.bottom() + 4, width, 32),
                           Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // Paints the way a view would, but passes only the rectangle and the state; everything else in
    // the option keeps its default. The caption sets its own pen, so a pen left behind by the
    // delegate does no harm to it.
    void delegateTile(QAbstractItemDelegate &delegate, const QRect &rect, const Tile &tile)
    {
        QStyleOptionViewItem option;
        option.rect = rect;
        option.state = tile.state;
        delegate.paint(&m_painter, option, tile.index);
        caption(rect, tile.caption);
    }
    void pixmap(const QPoint &at, const QPixmap &pixmap, const QString &text)
    {
        m_painter.drawPixmap(at, pixmap);
        // A pixmap reports its size in real pixels, so it is divided by its ratio to place the
        // caption: 192 real pixels at 1.5 take 128 on the page.
        const QSize size(qRound(pixmap.width() / pixmap.devicePixelRatio()),
                         qRound(pixmap.height() / pixmap.devicePixelRatio()));
        caption(QRect(at, size), text);
    }
    void image(const QPoint &at, const QImage &image, const QString &text)
    {
        m_painter.drawImage(at, image);
        const QSize size(qRound(image.width() / image.devicePixelRatio()),
                         qRound(image.height() / image.devicePixelRatio()));
        caption(QRect(at, size), text);
    }

private:
    QImage m_image;
    // Declared after the image so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    QPainter m_painter;
};

// A widget rendered at a ratio over the page colour.
inline QImage render(QWidget &widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kPage);
    // Only the children flag is given, without the window background, so the widget's own
    // background is left out and the page colour shows around the children.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Makes the media, fills a model, has the thumbnails generated, then paints one page for each
// ratio. It blocks until all is done and returns the number of pages that could not be saved, so 0
// means success. It creates widgets, so it needs a running QApplication and the GUI thread.
inline int writePages(const QString &folder)
{
    CAnimationIcon::registerIcons();
    QObject owner;
    ThemeInstaller::install(&owner);
    // The folder is removed with this object. It is declared before the pool and the generator, so
    // it is destroyed after them and the files exist for as long as they may be read.
    QTemporaryDir media;
    const QString video = makeVideo(media, QStringLiteral("Прогулка.mp4"), QStringLiteral("0x204080"));
    const QString waiting = makeVideo(media, QStringLiteral("Ждёт.mp4"), QStringLiteral("0x802040"));
    const QString photo = makePhoto(media);
    const QString song = media.filePath(QStringLiteral("Песня.mp3"));
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libmp3lame", song});

    // The cache asks a generator of the gallery's own; every picture but one is made before painting.
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    ThumbGenerator generator(nullptr, &pool);
    ThumbCache *cache = ThumbCache::instance();
    // The cache is reached through instance() and is not owned here, yet from now on it refers to
    // a generator on this function's stack. Any return added further down must first reset it, as
    // the end of the function does.
    cache->setGenerator(&generator);
    cache->updateStyle();
    cache->retranslate();

    MediaLibraryModel model;
    MediaLibraryItem walk = item(Enums::VideoClip, video, QStringLiteral("Прогулка по парку.mp4"), 125400);
    walk.isUsed = true;
    walk.properties.insert(PropertyKeys::HasAudioSubtrack, false);
    MediaLibraryItem picture = item(Enums::PhotoClip, photo, QStringLiteral("Закат.png"), -1);
    MediaLibraryItem tune = item(Enums::AudioClip, song, QStringLiteral("Песня.mp3"), 61000);
    tune.isUsed = true;
    MediaLibraryItem colour = newLibraryItem();
    colour.clipType = Enums::ColorClip;
    colour.title = QStringLiteral("Голубой");
    colour.brush = QBrush(QColor(0x4A, 0x90, 0xD9));
    MediaLibraryItem gradient = newLibraryItem();
    gradient.clipType = Enums::ColorClip;
    gradient.title = QStringLiteral("Закатный градиент");
    // The points run from the lower left to the upper right corner of a unit square; they are not
    // pixel positions.
    QLinearGradient sunset(QPointF(0, 1), QPointF(1, 0));
    sunset.setColorAt(0, QColor(0xFF, 0x9A, 0x9E));
    sunset.setColorAt(1, QColor(0xFA, 0xD0, 0xC4));
    gradient.brush = QBrush(sunset);
    MediaLibraryItem pending = item(Enums::VideoClip, waiting, QStringLiteral("Ждёт миниатюру.mp4"), 2000);
    MediaLibraryItem missing =
        item(Enums::VideoClip, media.filePath(QStringLiteral("Удалён.mp4")), QStringLiteral("Удалён.mp4"), 4000);
    // The path names a file that is never created, and the flag is set by hand as well.
    missing.fileMissing = true;
    MediaLibraryItem longTitle =
        item(Enums::VideoClip, video, QStringLiteral("Очень длинное название видео.mp4"), 2000);
    MediaLibraryItem filter = newLibraryItem();
    filter.clipType = Enums::EffectClip;
    filter.title = QStringLiteral("Размытие");
    filter.properties.insert(PropertyKeys::IconPath, QStringLiteral(":/png/filter-blur.png"));
    filter.appliedOrder = 2;
    MediaLibraryItem longFilter = filter;
    // The copy takes over the uuid too, so it gets a fresh one; otherwise two items in the model
    // would share an identity. The colour sample below needs the same.
    longFilter.uuid = newLibraryItem().uuid;
    longFilter.title = QStringLiteral("Очень длинное название фильтра, не помещается");
    longFilter.properties.insert(PropertyKeys::IconPath, QStringLiteral(":/png/filter-grayscale.png"));
    longFilter.appliedOrder = 1;
    MediaLibraryItem sample = colour;
    sample.uuid = newLibraryItem().uuid;
    sample.appliedOrder = 3;
    // The code below picks items by row number, so this order matters: 5 is the waiting clip, 7
    // the long title, 8 and 9 the filters, 10 the colour sample. Add new items at the end, or
    // adjust every at() call and the row skipped below.
    model.mergeItems({walk, picture, tune, colour, gradient, pending, missing, longTitle, filter, longFilter, sample});
    const auto at = [&model](int row) { return model.index(row, 0); };

    QListView view;
    view.resize(400, 300);
    view.setModel(&model);
    // The view is the parent and deletes this delegate. The simple delegate has the same parent
    // but lives on the stack; it is declared after the view, so it is destroyed first and leaves
    // the view's children in time.
    auto *libraryDelegate = new MediaLibraryDelegate(&view);
    libraryDelegate->retranslate();
    // Only the row with the long title is named here, which is what puts the button on that one
    // tile.
    libraryDelegate->setDeleteButtonUuids({longTitle.uuid});
    SimpleLibraryDelegate simpleDelegate(&view);
    simpleDelegate.retranslate();
    view.setItemDelegate(libraryDelegate);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();

    // Ask once for every picture, let the generator make them, then take them in.
    for (int row = 0; row < model.rowCount(); ++row) {
        // Row 5 is the waiting clip; asking for it here would have its thumbnail ready before the
        // pages are painted.
        if (row == 5)
            continue;
        // Pictures are asked for at both ratios because each page paints at its own: 128 logical
        // pixels are 128 real ones at 1 and 192 at 1.5.
        for (double ratio : {1.0, 1.5}) {
            cache->libraryThumbnail(at(row), QSize(128, 128), ratio);
            cache->thumbnailFor(QString(), video, Enums::VideoClip, QSize(200, 112), ratio, 0, false, false, 0,
                                nullptr);
        }
    }
    generator.waitUntilIdle(120000);
    // Results queued for this thread are delivered only when it processes events, so this must
    // come after the wait and before the first page is painted.
    QCoreApplication::processEvents();

    // The unavailable tile in the list below is given the active state without the enabled one,
    // which is the whole difference from a resting tile.
    const QStyle::State rest = QStyle::State_Enabled | QStyle::State_Active;
    const QStyle::State selected = rest | QStyle::State_Selected;
    const std::vector<Tile> libraryTiles = {
        {QStringLiteral("видео: использовано, без звука"), at(0), rest},
        {QStringLiteral("выделено"), at(0), selected},
        {QStringLiteral("изображение"), at(1), rest},
        {QStringLiteral("песня без обложки"), at(2), rest},
        {QStringLiteral("цвет"), at(3), rest},
        {QStringLiteral("градиент"), at(4), rest},
        {QStringLiteral("миниатюра создаётся"), at(5), rest},
        {QStringLiteral("файл пропал"), at(6), rest},
        {QStringLiteral("кнопка удаления"), at(7), rest, true},
        {QStringLiteral("недоступно"), at(0), QStyle::State_Active},
    };

    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        // The gallery thumbnail of the waiting clip is asked for but never made: its placeholder.
        cache->libraryThumbnail(at(5), QSize(128, 128), ratio);
        Page page(ratio, 1520, 1110);
        page.heading(8, QStringLiteral("Медиатека: плитки 143 x 143 (картинка 128 x 128, рамка 15)"));
        // Tiles 143 wide at a step of 150 leave a gap of 7. The tenth starts at 1366 and ends at
        // 1509, just inside the page width of 1520, so another tile needs a wider page or a second
        // row.
        for (int i = 0; i < int(libraryTiles.size()); ++i)
            page.delegateTile(*libraryDelegate, QRect(16 + i * 150, 36, 143, 143), libraryTiles[i]);

        page.heading(222, QStringLiteral("Медиатека: ширина вида 203 и 103 (одна плитка растёт или сжимается)"));
        for (int widthCase = 0; widthCase < 2; ++widthCase) {
            libraryDelegate->setItemCount(2);
            // The count and the width are set before the size hint is asked for, because the hint
            // is what shows how the tile grows or shrinks with them.
            libraryDelegate->setAvailableWidth(widthCase == 0 ? 203 : 103);
            const QSize hint = libraryDelegate->sizeHint(QStyleOptionViewItem(), at(0));
            const QRect rect(QPoint(16 + widthCase * 230, 250), hint);
            page.delegateTile(*libraryDelegate, rect,
                              {QStringLiteral("%1 x %2").arg(hint.width()).arg(hint.height()), at(0), rest});
        }
        // Drops the width of the last case, since the same delegate goes on to make the drag
        // pictures and paint the next page.
        libraryDelegate->setAvailableWidth(3);

        page.painter().setPen(QColor(0xE0, 0xE4, 0xEA));
        page.painter().drawText(QRect(490, 222, 600, 20), Qt::AlignLeft | Qt::AlignVCenter,
                                QStringLiteral("Короткие списки: цвета и фильтры с порядком применения"));
        const std::vector<Tile> simpleTiles = {
            {QStringLiteral("цвет, №3"), at(10), rest},
            {QStringLiteral("выделен"), at(10), selected},
            {QStringLiteral("фильтр, №2"), at(8), rest},
            {QStringLiteral("длинное название, №1"), at(9), selected},
        };
        int x = 490;
        for (const Tile &tile : simpleTiles) {
            const QSize hint = simpleDelegate.sizeHint(QStyleOptionViewItem(), tile.index);
            page.delegateTile(simpleDelegate, QRect(QPoint(x, 250), hint), tile);
            // The step follows each tile's own size hint, so tiles of different widths keep an
            // even gap of 24.
            x += hint.width() + 24;
        }

        page.heading(500, QStringLiteral("Части плиток"));
        // This is the library delegate itself, seen through its base class, so the ratio set on it
        // here is also the delegate's.
        ClipPainter &pieces = *libraryDelegate;
        pieces.setDevicePixelRatio(ratio);
        page.pixmap(QPoint(16, 530), pieces.nameLabel(QStringLiteral("Прогулка по парку.mp4"), QSize()),
                    QStringLiteral("название"));
        page.pixmap(QPoint(16, 590), pieces.nameLabel(QStringLiteral("Прогулка по парку.mp4"), QSize(90, 20)),
                    QStringLiteral("название в 90"));
        // 125400 ms are 2 minutes and 5.4 seconds, a length with a fraction; the next label's
        // 3725000 ms are 3600 + 120 + 5 seconds, which needs an hours part.
        page.pixmap(QPoint(200, 530), pieces.durationLabel(Time::fromMsecs(125400)), QStringLiteral("длительность"));
        page.pixmap(QPoint(200, 590), pieces.durationLabel(Time::fromMsecs(3725000)), QStringLiteral("1:02:05"));
        page.pixmap(QPoint(320, 530), pieces.textPixmap(QStringLiteral("Текст заголовка клипа"), QSize()),
                    QStringLiteral("текст"));
        page.pixmap(QPoint(520, 530), pieces.drawPlaceholder(QSize(160, 120), pieces.missingFileText()),
                    QStringLiteral("файл пропал"));
        page.pixmap(QPoint(700, 530), pieces.drawPlaceholder(QSize(168, 26), QString()), QStringLiteral("без текста"));
        int px = 900;
        for (int kind : {int(Enums::VideoClip), int(Enums::PhotoClip), int(Enums::AudioClip)}) {
            // The placeholder is laid over a dark fill, so any part it leaves transparent shows
            // against that and not against the page colour.
            QPixmap backed = pieces.blankPixmap(QSize(128, 96));
            backed.fill(QColor(0x0E, 0x0E, 0x0E));
            {
                // The inner block ends this painter before the pixmap is drawn onto the page; the
                // next piece does the same with an explicit end().
                QPainter p(&backed);
                p.drawPixmap(0, 0, cache->noThumbPlaceholder(kind, QSize(128, 96), ratio));
            }
            page.pixmap(QPoint(px, 530), backed, QStringLiteral("нет миниатюры, %1").arg(kind));
            px += 150;
        }
        {
            QPixmap backed = pieces.blankPixmap(QSize(128, 96));
            backed.fill(QColor(0x0E, 0x0E, 0x0E));
            QPainter p(&backed);
            p.drawPixmap(0, 0, cache->generatingPlaceholder(Enums::VideoClip, QSize(128, 96), ratio));
            p.end();
            page.pixmap(QPoint(1350, 530), backed, QStringLiteral("создаётся"));
        }
        int state = 0;
        // Asks with the same file, size and ratio as before the wait, so the picture is one the
        // generator was already given to make. If the size changes here, change it in that request
        // too.
        page.pixmap(QPoint(16, 680),
                    cache->thumbnailFor(QString(), video, Enums::VideoClip, QSize(200, 112), ratio, 0, false, false, 0,
                                        nullptr, &state),
                    QStringLiteral("миниатюра 200 x 112"));
        page.pixmap(QPoint(240, 680),
                    cache->thumbnailFor(QString(), video, Enums::VideoClip, QSize(200, 112), ratio, 0, true, true, 90,
                                        nullptr, &state),
                    QStringLiteral("повёрнута на 90 и отражена"));
        page.pixmap(QPoint(470, 680), pieces.thumbnailForIndex(QSize(96, 96), at(9)),
                    QStringLiteral("фильтр с длинным названием"));

        page.heading(830, QStringLiteral("Перетаскивание: пять файлов и песня; плитка с кнопкой закрытия"));
        // At the view's ratio, as the drag shows it (the gallery's view is on a screen of ratio 1).
        page.pixmap(QPoint(16, 860), libraryDelegate->dragPixmap(&view, {at(0), at(3), at(1), at(4), at(2)}),
                    QStringLiteral("5 элементов"));
        pieces.setDevicePixelRatio(ratio);
        page.pixmap(QPoint(240, 860), libraryDelegate->dragPixmap(&view, {at(2)}), QStringLiteral("песня"));
        {
            // The host exists only so that the tile is a child, which is what render() paints. It
            // leaves 10 pixels of page colour on each side of the 200 x 120 tile and deletes the
            // tile at the end of the block.
            QWidget host;
            host.resize(220, 140);
            auto *tile = new GalleryClipTile(at(0), &host);
            tile->setGeometry(10, 10, 200, 120);
            host.show();
            QEvent enter(QEvent::Enter);
            // The event is sent by hand because no real pointer is over the tile. It is handled
            // before the call returns, so the tile has reacted by the time it is rendered.
            QApplication::sendEvent(tile, &enter);
            // If the tile has no such button, it is pictured as it is.
            if (auto *button = tile->findChild<CButton *>())
                button->setVisible(true, false);
            page.image(QPoint(470, 850), render(host, ratio), QStringLiteral("плитка под указателем"));
        }
        // The exact comparison works because the ratio comes straight from the literal in the loop
        // and is never calculated.
        const QString suffix = ratio == 1.0 ? QStringLiteral("1x") : QStringLiteral("1.5x");
        const QString file = QStringLiteral("%1/tiles@%2.png").arg(folder, suffix);
        // finish() closes the painter before the image is written. A failed save, for example into
        // a folder that does not exist, is counted and the loop goes on, so the other page is
        // still tried.
        if (!page.finish().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    // Must run before the function ends: the generator is destroyed on return, and the cache would
    // be left pointing at it.
    cache->setGenerator(nullptr);
    return failures;
}

} // namespace gallerytiles
