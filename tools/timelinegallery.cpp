// Pictures of the storyboard's clip tiles as a user sees them: picture tiles of every kind and state
// (a video, slowed down, sped up and reversed, reversed alone, a photo with its property buttons, a
// colour with a title, a missing file, a thumbnail on its way) with their transition buttons, audio
// strips (wide, looping, narrow, with a missing file, the silence gap), and the open popups (the
// transition menu with its Slides submenu, the audio popup over a narrow strip, a tile's context
// menu), and the storyboard's rows in their content container (tiles and strips under the ruler with
// the playhead, the hints of empty rows, a library drag over the video row with its drop target and
// the labels faded), and the whole storyboard page with 1, 12 and 200 scenes (transitions, a title,
// sound, a looped sound) and the 12 scenes again blurred behind a property page. Written into
// <folder>/timeline-tiles@<ratio>x.png, timeline-popups@<ratio>x.png and timeline-rows@<ratio>x.png and
// timeline-page@<ratio>x.png at device pixel ratios 1 and 1.5: the program runs itself once per ratio with Qt's scale
// factor set, so every widget paints at that ratio as on such a screen. The media are made with the ffmpeg program.
//
// Usage: timelinegallery [folder]

#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "storage/transitionsrepository.h"
#include "tests/support/scenetransition.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinecontentcontainer.h"
#include "timeline/simpletimelineposslider.h"
#include "timeline/simpletimelinetrackwidget.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/simpletimelinewidget.h"
#include "timeline/transitionpopup.h"
#include "uilib/capplicaiton.h"
#include "uilib/icons/canimationicon.h"
#include "uilib/popup/cbuttonmenuitem.h"
#include "uilib/popup/cwindowmenu.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace {

const QColor kPage(0x22, 0x26, 0x2C);
const QColor kCaption(0xA0, 0xA8, 0xB4);
// Serves in fillPage() both as the length of a transition and as the overlap of the two scenes it
// joins, so the two stay equal.
constexpr qint64 kTransitionMs = 1000;

// Blocks until the program ends, for at most 120 s. False means it did not start, did not finish
// in time or ended with another code than 0. -y lets it overwrite an existing output without
// asking.
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// Keeps events running for the whole time, so timers, repaints and finished thumbnail jobs get
// their turn. It doesn't return early when nothing is pending, and one long event can make it
// overrun.
void settle(int ms = 300)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The application's transition library for a tool that runs without the application object: the
// storyboard's transitions are clips of its items.
class GalleryHost : public IDocumentHost
{
public:
    // The model is filled before the host makes itself the global instance, so nobody who asks
    // through the instance meets an empty library. There is room for one host at a time: the
    // destructor clears the instance whatever was set before.
    explicit GalleryHost(const QVector<MediaLibraryItem> &transitions)
    {
        m_transitions.mergeItems(transitions);
        IDocumentHost::setInstance(this);
    }
    ~GalleryHost() override { IDocumentHost::setInstance(nullptr); }
    // The tool has no current document: this answers null, setting one does nothing, and the
    // change callback below is dropped and an empty connection returned.
    Document *currentDocument() const override { return nullptr; }
    void setCurrentDocument(Document *) override {}
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return {};
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        // Just the transitions live here. Callers asking for another type get null and have to
        // cope with it.
        return type == Enums::TransitionClip ? &m_transitions : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    // Mutable because modelByClipType() is const yet hands out a pointer through which the model
    // can be changed.
    mutable MediaLibraryModel m_transitions;
};

// One project: a document, its two main tracks and helpers to fill it. item() puts a library item
// into the document and returns its uuid, and clip() places a clip of such an item. A uuid is good
// just for the gallery that made it, as each has its own library. The document belongs to the
// gallery, so widgets given its raw pointer must be gone or unbound before the gallery is
// destroyed.
class Gallery
{
public:
    explicit Gallery(const QString &mediaDir)
        : m_media(mediaDir)
    {
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        videoTrack = doc->mainVideoTrack(true);
        audioTrack = doc->mainAudioTrack(true);
    }

    // Each call makes a fresh uuid, so the same file added twice becomes two items. Photos and
    // colours pass -1 for ms and then get no duration; a default QSize is invalid and leaves the
    // image size out. The missing flag is taken as given, without looking at the disk.
    QString item(Enums::ClipType type, const QString &path, const QString &title, qint64 ms, const QSize &size,
                 bool missing = false, const QBrush &brush = QBrush())
    {
        MediaLibraryItem it;
        it.clipType = type;
        it.uuid = QUuid::createUuid().toString();
        it.title = title;
        it.file = QFileInfo(path);
        it.fileMissing = missing;
        it.brush = brush;
        if (ms >= 0)
            it.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(ms)));
        if (size.isValid())
            it.properties.insert(PropertyKeys::ImageSize, size);
        doc->libraryModel()->mergeItems({it});
        return it.uuid;
    }

    DocClipPtr clip(Enums::ClipType type, const QString &lib, qint64 pos, qint64 length,
                    const Document::PropertyHash &properties = Document::PropertyHash())
    {
        // Audio goes to the audio track and all else to the video track. Titles therefore can't be
        // made here: callers create them on a text track through the document.
        const QString track = type == Enums::AudioClip ? audioTrack : videoTrack;
        return doc->clip(doc->createClip(type, track, lib, Time::fromMsecs(pos), Time::fromMsecs(length), properties));
    }

    std::unique_ptr<Document> doc;
    QString videoTrack;
    QString audioTrack;
    QString m_media;
};

QLabel *caption(QWidget *parent, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kCaption);
    label->setPalette(palette);
    label->move(at);
    // The pages are already visible when captions are added, and a child added to a visible parent
    // stays hidden until it is shown.
    label->show();
    return label;
}

// The grabbed picture has the widget's own device pixel ratio, so under a scale factor of 1.5 a
// page 1560 wide comes out 2340 pixels wide.
QImage grabPage(QWidget &page)
{
    return page.grab().toImage();
}

// One storyboard: the content container with its video row, audio row and spacer laid out with the
// theme's margins, and the playhead over the tiles.
struct Storyboard
{
    // The widgets belong to their Qt parents, not to this struct: deleting a Storyboard frees the
    // struct alone, and the container with its rows goes with the parent.
    explicit Storyboard(QWidget *parent)
    {
        container = new SimpleTimelineContentContainer(parent);
        auto *column = new QVBoxLayout(container);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *videoBox = new QVBoxLayout;
        videoBox->setContentsMargins(16, 40, 32, 9);
        video = new SimpleTimelineTrackWidget(SimpleTimelineTrackWidget::VideoTrack, nullptr, container);
        videoBox->addWidget(video);
        // The stretch gives the video row all the height the audio row leaves. In a container 380
        // high the audio row takes 8 + 26 + 8 and the spacing 14, so 324 remain, 275 of them
        // between the row's margins.
        column->addLayout(videoBox, 1);
        auto *audioBox = new QVBoxLayout;
        audioBox->setContentsMargins(16, 8, 32, 8);
        audio = new SimpleTimelineTrackWidget(SimpleTimelineTrackWidget::AudioTrack, nullptr, container);
        audio->setFixedHeight(26);
        audioBox->addWidget(audio);
        column->addLayout(audioBox);
        column->addSpacing(14);
        // A child of the container but in no layout, so it can lie across both rows.
        slider = new SimpleTimelinePosSlider(container);
        container->setLibraryEmpty(false);
    }

    // Picture tiles back to back from 0, strips from their positions; the ruler and the playhead follow.
    void fill(Gallery &g, const QList<QPair<QString, qint64>> &scenes, const QList<QPair<QString, qint64>> &sounds,
              qint64 playheadMs)
    {
        // Holds the start and then the end of each scene, one more entry than there are scenes:
        // lengths 8000, 3000, 4000 and 6500 give 0, 8000, 11000, 15000 and 21500. With no scenes
        // the 0 is left alone.
        QVector<Time> boundaries{Time(0)};
        qint64 pos = 0;
        for (const auto &scene : scenes) {
            // The clip type is read back from the library, so the caller's list needs just the
            // uuid and the length.
            const auto type = Enums::ClipType(
                g.doc->libraryModel()->dataByUuid(scene.first, MediaLibraryModel::ClipTypeRole).toInt());
            const DocClipPtr clip = g.clip(type, scene.first, pos, scene.second);
            auto *tile = new SimpleTimelineClipWidget(g.doc.get(), clip, video, container);
            // Inserted before the row's last item, which keeps the tiles in scene order and that
            // item at the end.
            video->insertTile(video->itemCount() - 1, tile);
            tile->show();
            pos += scene.second;
            boundaries << Time::fromMsecs(pos);
        }
        container->setBoundaries(boundaries);
        // The boundaries have to be set before the strips are made, since the strips take their
        // widths from this slider.
        slider->setBoundaries(boundaries, Time::fromMsecs(playheadMs));
        qint64 soundPos = 0;
        for (const auto &sound : sounds) {
            const DocClipPtr clip = g.clip(Enums::AudioClip, sound.first, soundPos, sound.second);
            auto *strip = new SimpleTimelineClipWidget(g.doc.get(), clip, audio, container);
            // The width is the distance between the pixels of the strip's two ends, so it follows
            // the ruler's scale. The pixel taken off leaves a gap to the next strip.
            strip->setFixedWidth(slider->pixelAtTime(Time::fromMsecs(soundPos + sound.second)) -
                                 slider->pixelAtTime(Time::fromMsecs(soundPos)) - 1);
            audio->insertTile(audio->itemCount() - 1, strip);
            strip->show();
            soundPos += sound.second;
        }
        container->setVideoRowEmpty(scenes.isEmpty());
        container->setAudioRowEmpty(sounds.isEmpty());
        // Done once all tiles exist: a button sits on the edge between two tiles, and a tile
        // inserted later would cover it.
        for (SimpleTimelineClipWidget *tile : video->findChildren<SimpleTimelineClipWidget *>())
            tile->raiseTransitionButton();
        // Raised last, so the playhead lies over the tiles and their buttons.
        slider->raise();
    }

    SimpleTimelineContentContainer *container = nullptr;
    SimpleTimelineTrackWidget *video = nullptr;
    SimpleTimelineTrackWidget *audio = nullptr;
    SimpleTimelinePosSlider *slider = nullptr;
};

// Draws three storyboards one below the other into a single picture: a filled one, an empty one
// and one with a drag held over it. Returns 1 when the picture could not be saved, otherwise 0.
int renderRows(const QString &folder, const QString &ratioText, const QString &video, const QString &photo,
               const QString &song)
{
    // Declared before the page, so the document outlives the tiles that point to it.
    Gallery g(QString{});
    const QString videoItem = g.item(Enums::VideoClip, video, QStringLiteral("Прогулка"), 8000, QSize(640, 360));
    const QString photoItem = g.item(Enums::PhotoClip, photo, QStringLiteral("Фото"), -1, QSize(640, 480));
    const QString colourItem = g.item(Enums::ColorClip, QString(), QStringLiteral("Синий"), -1, QSize(), false,
                                      QBrush(QColor(0x30, 0x60, 0xC0)));
    const QString songItem =
        g.item(Enums::AudioClip, song, QStringLiteral("Летняя песня для прогулки"), 30000, QSize());

    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    // Lighter than the audio band, which has the page colour of the other pictures.
    palette.setColor(QPalette::Window, QColor(0x3A, 0x40, 0x48));
    page.setPalette(palette);
    const int width = 1100;
    const int height = 380;
    // Each board gets 40 pixels on top of its height for its label and the spacing, and the last
    // 20 are the top and bottom margins: 3 * 420 + 20 = 1280.
    page.resize(width + 40, 3 * (height + 40) + 20);
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 10, 20, 10);
    const QStringList titles = {QStringLiteral("сцены, звук и ползунок"), QStringLiteral("пустые дорожки"),
                                QStringLiteral("перетаскивание из медиатеки")};
    QList<Storyboard *> boards;
    for (const QString &title : titles) {
        auto *label = new QLabel(title, &page);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, kCaption);
        label->setPalette(labelPalette);
        column->addWidget(label);
        auto *board = new Storyboard(&page);
        board->container->setFixedSize(width, height);
        column->addWidget(board->container);
        boards << board;
    }
    // Shown before the boards are filled, because fill() shows its tiles one by one and measures
    // the strips in pixels.
    page.show();
    // The playhead at 9500 stands 1500 ms into the photo, which runs from 8000 to 11000.
    boards[0]->fill(g, {{videoItem, 8000}, {photoItem, 3000}, {colourItem, 4000}, {videoItem, 6500}},
                    {{songItem, 12000}, {songItem, 6000}}, 9500);
    // No scenes and no sounds, so both rows are marked empty and show their hints.
    boards[1]->fill(g, {}, {}, 0);
    boards[2]->fill(g, {{photoItem, 3000}, {colourItem, 3000}}, {}, 0);
    // The tiles' pictures come from the thumbnail jobs.
    QDeadlineTimer deadline(20000);
    // True while some picture tile still lacks its thumbnail; strips don't count. Each tile is
    // painted through grab() before its state is read, so no tile is judged without having been
    // drawn.
    const auto waiting = [&] {
        for (SimpleTimelineClipWidget *tile : page.findChildren<SimpleTimelineClipWidget *>()) {
            tile->grab();
            if (tile->isPictureTile() && tile->thumbnailState() != ThumbCache::ThumbReady)
                return true;
        }
        return false;
    };
    // After 20 s the picture is taken with whatever thumbnails have arrived.
    while (waiting() && !deadline.hasExpired())
        settle(50);
    // A photo dragged in from the library, held over the second tile: the target takes its place and
    // the ruler's labels fade out.
    SimpleTimelineTrackWidget *dragRow = boards[2]->video;
    // The caller owns the object mimeData() returns. It is deleted below, once the row has been
    // told to drop the drag.
    QMimeData *data = g.doc->libraryModel()->mimeData({g.doc->libraryModel()->indexByUuid(photoItem)});
    QWidget *second = dragRow->widgetAt(1);
    // The position is in the row's coordinates, as the tile's geometry is. The fixed point is a
    // fallback for a row without a second widget.
    const QPoint over = second ? second->geometry().center() : QPoint(300, 100);
    // The events go straight to the row, with no real drag or pointer behind them. The enter event
    // comes first, as in a real drag, where moves follow an accepted enter.
    QDragEnterEvent enter(over, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dragRow, &enter);
    QDragMoveEvent move(over, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dragRow, &move);
    // Set to its end value at once, so the picture doesn't depend on how far an animation has run.
    boards[2]->container->setDndActivateProgress(1.0);
    boards[2]->container->setPlacingVisual(true);
    settle();

    const QImage image = grabPage(page);
    int failures = 0;
    const QString file = QStringLiteral("%1/timeline-rows@%2x.png").arg(folder, ratioText);
    if (!image.save(file))
        ++failures;
    std::printf("%s\n", qPrintable(file));
    // The picture has been taken by now. The drag ends before its data is deleted, so the row
    // isn't left with a pointer to it.
    dragRow->cancelDrag();
    delete data;
    qDeleteAll(boards);
    return failures;
}

// The storyboard page over a project of `scenes` scenes cycling through a video, a photo and a
// colour (a title on the colour scenes), with transitions on some edges and the song below.
void fillPage(Gallery &g, int scenes, const QString &videoItem, const QString &photoItem, const QString &colourItem,
              const QString &songItem, const QVector<MediaLibraryItem> &transitions, bool loopSong)
{
    Document *doc = g.doc.get();
    qint64 pos = 0;
    QString previous;
    bool joined = false;
    // Every scene lasts 3000 ms. The kinds repeat in threes: scenes 0, 3, 6 are videos, 1, 4, 7
    // photos, 2, 5, 8 colours.
    for (int i = 0; i < scenes; ++i) {
        const int kind = i % 3;
        const QString item = kind == 0 ? videoItem : kind == 1 ? photoItem : colourItem;
        const Enums::ClipType type = kind == 0 ? Enums::VideoClip : kind == 1 ? Enums::PhotoClip : Enums::ColorClip;
        const DocClipPtr clip = g.clip(type, item, pos, 3000);
        if (type == Enums::ColorClip) {
            // A title takes two steps: a clip on the text track with the scene's position and
            // length that holds the text, and its uuid in the scene's text effects, which ties the
            // two together.
            const QString textTrack = doc->textTrackAbove(g.videoTrack);
            const QString text =
                doc->createClip(Enums::ColorClip, textTrack, colourItem, clip->clipPos(), Time::fromMsecs(3000));
            doc->setClipProperty(text, QString(PropertyKeys::Html), QStringLiteral("Наше лето"), Enums::DontMerge);
            doc->setClipProperty(clip->uuid(), QString(PropertyKeys::TextEffects), QStringList{text}, Enums::DontMerge);
        }
        // Scenes 0, 4, 8 and so on are joined to the one after them. The last scene has none to
        // join, and without loaded transitions no edge is joined.
        const bool joinNext = i + 1 < scenes && i % 4 == 0 && !transitions.isEmpty();
        // The join is made one round late, since it needs the clips on both sides. The formula
        // spreads the choice over the library and stays in range; joined is set just when the list
        // isn't empty, so the remainder never divides by 0.
        if (joined) {
            // The transition of the edge before this scene.
            const QString libUuid = transitions[(i * 7 + 3) % transitions.size()].uuid;
            kvtest::joinScenes(doc, g.videoTrack, previous, clip->uuid(), libUuid, Time::fromMsecs(kTransitionMs));
        }
        joined = joinNext;
        previous = clip->uuid();
        // A joined scene starts earlier by the length of the transition, so the two overlap: the
        // first scenes start at 0, 2000, 5000, 8000, 11000 and 13000.
        pos += 3000 - (joinNext ? kTransitionMs : 0);
    }
    // The song starts at 1500 and is 3000 ms shorter than the scenes, but never longer than its
    // 30000 ms. One scene gives 3000; 12 scenes end at 33000 and give 30000; 200 scenes reach the
    // cap.
    const DocClipPtr song =
        g.clip(Enums::AudioClip, songItem, 1500, qMin<qint64>(30000, pos > 3000 ? pos - 3000 : 3000));
    if (loopSong)
        doc->setClipProperty(song->uuid(), QString(PropertyKeys::Loop), true, Enums::DontMerge);
    // Comes last, when all clips, joins and the loop flag are in place.
    doc->updateDurations();
}

int renderPages(const QString &folder, const QString &ratioText, const QString &video, const QString &photo,
                const QString &song)
{
    QVector<MediaLibraryItem> transitions;
    TransitionsRepository().loadItems(transitions);
    // The storyboard finds its transitions through this host. It is declared before the sheet, so
    // it is still there when the last page goes.
    const GalleryHost host(transitions);
    // The projects and pages below are kept in the order of this table and share its index.
    // scrollTo is the index of a scene to select, with 0 for none.
    const struct
    {
        QString title;
        int scenes;
        bool loop;
        bool blurred;
        int scrollTo;
    } boards[] = {
        {QStringLiteral("одна сцена"), 1, false, false, 0},
        {QStringLiteral("12 сцен: переходы, текст, звук"), 12, false, false, 0},
        {QStringLiteral("12 сцен за страницей свойств (размыто)"), 12, false, true, 0},
        {QStringLiteral("200 сцен, звук по кругу, середина"), 200, true, false, 100},
    };
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, kPage);
    sheet.setPalette(palette);
    const int width = 1200;
    auto *column = new QVBoxLayout(&sheet);
    column->setContentsMargins(20, 10, 20, 10);
    // Declared after the sheet, so on return the projects would go before the sheet's widgets. The
    // pages are therefore unbound and deleted by hand at the end.
    std::vector<std::unique_ptr<Gallery>> projects;
    QList<SimpleTimelineWidget *> pages;
    for (const auto &b : boards) {
        auto g = std::make_unique<Gallery>(QString{});
        const QString videoItem = g->item(Enums::VideoClip, video, QStringLiteral("Прогулка"), 8000, QSize(640, 360));
        const QString photoItem = g->item(Enums::PhotoClip, photo, QStringLiteral("Фото"), -1, QSize(640, 480));
        const QString colourItem = g->item(Enums::ColorClip, QString(), QStringLiteral("Синий"), -1, QSize(), false,
                                           QBrush(QColor(0x30, 0x60, 0xC0)));
        const QString songItem =
            g->item(Enums::AudioClip, song, QStringLiteral("Летняя песня для прогулки"), 30000, QSize());
        fillPage(*g, b.scenes, videoItem, photoItem, colourItem, songItem, transitions, b.loop);
        auto *label = new QLabel(b.title, &sheet);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, kCaption);
        label->setPalette(labelPalette);
        column->addWidget(label);
        auto *page = new SimpleTimelineWidget(1032, &sheet);
        page->setFixedWidth(width);
        // Fixed at the page's own maximum, so the sheet's layout can't squeeze it.
        page->setFixedHeight(page->maximumHeight());
        column->addWidget(page);
        pages << page;
        projects.push_back(std::move(g));
    }
    sheet.show();
    // Done with the sheet visible, so each page builds its tiles at the size it is drawn at.
    for (int i = 0; i < pages.size(); ++i)
        pages[i]->rebind(projects[i]->doc.get());
    settle(600);
    QDeadlineTimer deadline(30000);
    // Waits just for tiles in view. Most of the 200 scenes are scrolled out, don't appear in the
    // picture and need no thumbnail for it. A tile that isn't ready is painted again before the
    // next wait.
    const auto waiting = [&] {
        for (SimpleTimelineWidget *page : pages) {
            for (SimpleTimelineClipWidget *tile : page->videoTiles()) {
                if (!tile->visibleRegion().isEmpty() && tile->thumbnailState() != ThumbCache::ThumbReady) {
                    tile->grab();
                    return true;
                }
            }
        }
        return false;
    };
    while (waiting() && !deadline.hasExpired())
        settle(50);
    for (int i = 0; i < pages.size(); ++i) {
        if (boards[i].scrollTo > 0) {
            // value() gives an empty uuid when the project has fewer scenes, instead of reading
            // past the end of the list.
            const QString uuid = projects[i]->doc->clipsOfTrackByPos(projects[i]->videoTrack).value(boards[i].scrollTo);
            pages[i]->selectClip(projects[i]->doc->clip(uuid));
        }
        if (boards[i].blurred) {
            // The scene is selected and given time to settle before the property page opens, so
            // that page has a clip to stand for. Index 4 is a photo.
            const QString uuid = projects[i]->doc->clipsOfTrackByPos(projects[i]->videoTrack).value(4);
            pages[i]->selectClip(projects[i]->doc->clip(uuid));
            settle(300);
            pages[i]->onCurrentPageChanged(UiEnums::Prop_General);
        }
    }
    // Gives the scrolling and the blur time to finish. Scrolling brings other tiles into view, so
    // their thumbnails are waited for again, on what is left of the same 30 s.
    settle(1500);
    while (waiting() && !deadline.hasExpired())
        settle(50);
    settle(300);
    const QImage image = grabPage(sheet);
    const QString file = QStringLiteral("%1/timeline-page@%2x.png").arg(folder, ratioText);
    const int failures = image.save(file) ? 0 : 1;
    std::printf("%s\n", qPrintable(file));
    // Each page lets go of its document while the projects are still alive.
    for (SimpleTimelineWidget *page : pages)
        page->rebind(nullptr);
    qDeleteAll(pages);
    return failures;
}

// Makes the media, then draws the four pictures one after the other at the ratio the process runs
// at; ratioText just goes into the file names. Returns the number of pictures that could not be
// saved.
int renderAt(const QString &folder, const QString &ratioText)
{
    CAnimationIcon::registerIcons();
    QObject owner;
    ThemeInstaller::install(&owner);
    // The folder and its files are deleted on return. It is declared before all that reads them,
    // the later pages included.
    QTemporaryDir media;
    const QString video = media.filePath(QStringLiteral("Прогулка.mp4"));
    // The box fills rows 250 to 360, so the lowest 110 rows of the test picture are one plain dark
    // colour.
    ffmpeg({"-f", "lavfi", "-i",
            "testsrc2=size=640x360:rate=25:duration=8,drawbox=x=0:y=250:w=640:h=110:t=fill:color=0x204080", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video});
    // A file of its own, because the other video tiles share one item, whose thumbnail might
    // already be there when this tile is pictured.
    const QString waiting = media.filePath(QStringLiteral("Ждёт.mp4"));
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=3", "-c:v", "libx264", "-preset", "ultrafast",
            "-pix_fmt", "yuv420p", waiting});
    const QString photo = media.filePath(QStringLiteral("Фото.png"));
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480:duration=1", "-frames:v", "1", photo});
    const QString song = media.filePath(QStringLiteral("Песня.mp3"));
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:a", "libmp3lame", song});

    Gallery g(media.path());
    Document *doc = g.doc.get();
    const QString videoItem = g.item(Enums::VideoClip, video, QStringLiteral("Прогулка"), 8000, QSize(640, 360));
    const QString waitingItem = g.item(Enums::VideoClip, waiting, QStringLiteral("Ждёт"), 3000, QSize(640, 360));
    const QString photoItem = g.item(Enums::PhotoClip, photo, QStringLiteral("Фото"), -1, QSize(640, 480));
    // No file is ever made at this path, and the item is marked as missing by hand.
    const QString goneItem = g.item(Enums::VideoClip, media.filePath(QStringLiteral("Пропал.mp4")),
                                    QStringLiteral("Пропал"), 5000, QSize(640, 360), true);
    QLinearGradient gradient(0, 0, 1, 1);
    // The coordinates 0 to 1 now mean the painted shape, so the gradient runs from corner to
    // corner at any tile size.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x30, 0x90, 0xE0));
    gradient.setColorAt(1, QColor(0xE0, 0x40, 0x90));
    const QString colourItem =
        g.item(Enums::ColorClip, QString(), QStringLiteral("Градиент"), -1, QSize(), false, QBrush(gradient));
    const QString songItem =
        g.item(Enums::AudioClip, song, QStringLiteral("Летняя песня для прогулки"), 30000, QSize());
    const QString goneSong = g.item(Enums::AudioClip, media.filePath(QStringLiteral("Нет.mp3")),
                                    QStringLiteral("Голос"), 9000, QSize(), true);
    // Built by hand because item() would make up a uuid, while silence is recognised by this fixed
    // one. It has to be in the library before a strip refers to it.
    MediaLibraryItem silence;
    silence.clipType = Enums::AudioClip;
    silence.uuid = SimpleTimelineClipWidget::SilenceItemUuid;
    doc->libraryModel()->mergeItems({silence});

    QVector<MediaLibraryItem> transitions;
    TransitionsRepository().loadItems(transitions);

    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, kPage);
    page.setPalette(palette);
    page.resize(1560, 700);
    page.show();

    struct PictureTile
    {
        QString name;
        Enums::ClipType type;
        QString item;
        Document::PropertyHash properties;
    };
    Document::PropertyHash slow{{QString(PropertyKeys::Speed), 0.5}};
    Document::PropertyHash fastReverse{{QString(PropertyKeys::Speed), 2.0}, {QString(PropertyKeys::Reverse), true}};
    Document::PropertyHash reverse{{QString(PropertyKeys::Reverse), true}};
    // The ids are made up and match no clip of the document; the lists are there for the photo
    // tile's property buttons.
    Document::PropertyHash effects{{QString(PropertyKeys::MotionEffects), QStringList{QStringLiteral("{m}")}},
                                   {QString(PropertyKeys::VideoEffects), QStringList{QStringLiteral("{f}")}}};
    // The order matters further down: the first tile opens the transition menu and a context menu,
    // tile 6 must be the one without a file, and the last must be the one whose thumbnail is
    // waited on.
    const QList<PictureTile> pictures{
        {QStringLiteral("видео"), Enums::VideoClip, videoItem, {}},
        {QStringLiteral("x0.5"), Enums::VideoClip, videoItem, slow},
        {QStringLiteral("x2, обратно"), Enums::VideoClip, videoItem, fastReverse},
        {QStringLiteral("обратно"), Enums::VideoClip, videoItem, reverse},
        {QStringLiteral("фото, кнопки"), Enums::PhotoClip, photoItem, effects},
        {QStringLiteral("цвет, текст"), Enums::ColorClip, colourItem, {}},
        {QStringLiteral("нет файла"), Enums::VideoClip, goneItem, {}},
        {QStringLiteral("миниатюра в пути"), Enums::VideoClip, waitingItem, {}},
    };
    QList<SimpleTimelineClipWidget *> pictureTiles;
    qint64 pos = 0;
    int x = 20;
    for (const PictureTile &p : pictures) {
        const DocClipPtr clip = g.clip(p.type, p.item, pos, 3000, p.properties);
        pos += 3000;
        // The title is linked before the tile is made, so the tile starts out with it.
        if (p.type == Enums::ColorClip) {
            const QString textTrack = doc->textTrackAbove(g.videoTrack);
            const QString text =
                doc->createClip(Enums::ColorClip, textTrack, colourItem, clip->clipPos(), Time::fromMsecs(3000));
            doc->setClipProperty(text, QString(PropertyKeys::Html), QStringLiteral("Наше лето"), Enums::DontMerge);
            doc->setClipProperty(clip->uuid(), QString(PropertyKeys::TextEffects), QStringList{text}, Enums::DontMerge);
        }
        auto *tile = new SimpleTimelineClipWidget(doc, doc->clip(clip->uuid()), &page, &page);
        tile->setGeometry(x, 40, 180, 220);
        tile->show();
        caption(&page, p.name, QPoint(x, 16));
        pictureTiles << tile;
        // Eight tiles just fit the page: the last one starts at 20 + 7 * 193 = 1371 and ends at
        // 1551 of 1560.
        x += 181 + 12;
    }
    // As the timeline does: each edge's button above both of its tiles.
    for (SimpleTimelineClipWidget *tile : qAsConst(pictureTiles))
        tile->raiseTransitionButton();
    // Transitions on some edges: the first three show an icon, the rest the plus.
    auto *first = qobject_cast<SimpleTimelineTransitionButton *>(pictureTiles[0]->transitionButton());
    // Sets the transitions on the buttons alone; the document gets none here. With fewer than
    // three in the library, fewer buttons change, and with none they all keep the plus.
    for (int i = 0; i < 3 && i < transitions.size(); ++i) {
        if (auto *button = qobject_cast<SimpleTimelineTransitionButton *>(pictureTiles[i]->transitionButton()))
            button->setTransition(transitions[(i * 7 + 3) % transitions.size()].uuid);
    }
    // The waiting thumbnail is pictured before it arrives; the others after.
    const QImage waitingPicture = pictureTiles.last()->grab().toImage();
    settle(100);
    // At most 200 rounds of 50 ms, about 10 s. The last tile is left out, and just videos with a
    // file are waited for. repaint() draws at once, so each state is read after a fresh paint.
    for (int round = 0; round < 200; ++round) {
        bool ready = true;
        for (int i = 0; i + 1 < pictureTiles.size(); ++i) {
            pictureTiles[i]->repaint();
            if (pictureTiles[i]->clip()->type() == Enums::VideoClip && !pictureTiles[i]->clip()->isFileMissing() &&
                pictureTiles[i]->thumbnailState() != ThumbCache::ThumbReady)
                ready = false;
        }
        if (ready)
            break;
        settle(50);
    }

    struct Strip
    {
        QString name;
        QString item;
        int width;
        bool loop;
    };
    const QList<Strip> strips{
        {QStringLiteral("аудио"), songItem, 520, false},
        {QStringLiteral("зациклено"), songItem, 520, true},
        {QStringLiteral("узкая полоса"), songItem, 60, false},
        {QStringLiteral("нет файла"), goneSong, 300, false},
        {QStringLiteral("тишина"), QString(SimpleTimelineClipWidget::SilenceItemUuid), 200, false},
    };
    int stripX = 20;
    int stripY = 320;
    SimpleTimelineClipWidget *narrow = nullptr;
    for (const Strip &s : strips) {
        Document::PropertyHash properties;
        if (s.loop)
            properties.insert(PropertyKeys::Loop, true);
        const DocClipPtr clip = g.clip(Enums::AudioClip, s.item, 0, 9000, properties);
        auto *strip = new SimpleTimelineClipWidget(doc, clip, &page, &page);
        // Strips fill a line up to x = 1540 and then wrap. The first four start at 20, 570, 1120
        // and 1210; the fifth would start at 1540 with a width of 200, so it moves to the next
        // line at y = 390.
        if (stripX + s.width > 1540) {
            stripX = 20;
            stripY += 70;
        }
        strip->setGeometry(stripX, stripY, s.width, 26);
        strip->show();
        caption(&page, s.name, QPoint(stripX, stripY - 22));
        // The strip under 100 pixels wide is kept for the audio popup pictured below.
        if (s.width < 100)
            narrow = strip;
        stripX += s.width + 30;
    }
    settle(200);

    QImage tiles = grabPage(page);
    {
        // The tile whose thumbnail was still on its way, as it looked then.
        QPainter p(&tiles);
        // The thumbnail may have arrived since, so the earlier picture is laid over the tile. The
        // rectangle is in the page's own units, which hold at both ratios.
        const QRect at = pictureTiles.last()->geometry();
        p.drawImage(QRect(at.topLeft(), at.size()), waitingPicture);
    }
    int failures = 0;
    const QString tilesFile = QStringLiteral("%1/timeline-tiles@%2x.png").arg(folder, ratioText);
    if (!tiles.save(tilesFile))
        ++failures;
    std::printf("%s\n", qPrintable(tilesFile));

    // Popups: each window pictured on its own, laid out on one page.
    QImage popups(QSize(1560, 760) * page.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // With the same ratio as the grabbed popups, positions are in widget units and each popup
    // lands at its natural size. At 1.5 the image has 2340x1140 pixels.
    popups.setDevicePixelRatio(page.devicePixelRatioF());
    popups.fill(kPage);
    QPainter painter(&popups);
    painter.setPen(kCaption);
    if (narrow) {
        // The pointer rests on the strip, as when the popup opens for a user.
        QCursor::setPos(narrow->mapToGlobal(narrow->rect().center()));
        narrow->showAudioPopup();
        settle();
        // Each popup is grabbed while it is open, then closed and left to settle, so it can't get
        // in the way of the next one.
        if (QWidget *popup = narrow->audioPopup()) {
            painter.drawText(QPoint(700, 20), QStringLiteral("всплывающая полоса"));
            painter.drawImage(QPoint(700, 30), popup->grab().toImage());
            narrow->closeAudioPopup();
            settle();
        }
    }
    // One shared popup serves all buttons, so it is hidden after use and not deleted.
    TransitionPopup *menu = TransitionPopup::instance();
    if (first)
        menu->showFor(first);
    settle();
    painter.drawText(QPoint(20, 20), QStringLiteral("переходы"));
    painter.drawImage(QPoint(20, 30), menu->grab().toImage());
    // The Slides submenu open, as the user sees it beside the menu.
    for (CButtonMenuItem *folder : menu->findChildren<CButtonMenuItem *>()) {
        // Inside this loop folder is the menu item and hides the output folder of the same name.
        // The loop ends after the first item.
        folder->showMenu();
        settle();
        painter.drawText(QPoint(20 + menu->width() + 20, 20), QStringLiteral("папка"));
        painter.drawImage(QPoint(20 + menu->width() + 20, 30), folder->menu()->grab().toImage());
        folder->closeMenu();
        break;
    }
    menu->hide();
    settle();
    // Raises the signal a right click would cause, with no pointer needed. If no menu comes of it,
    // that part of the picture stays empty.
    emit pictureTiles[0]->customContextMenuRequested(QPoint(10, 10));
    settle();
    if (QWidget *contextMenu = pictureTiles[0]->contextMenu()) {
        painter.drawText(QPoint(700, 160), QStringLiteral("меню сцены"));
        painter.drawImage(QPoint(700, 170), contextMenu->grab().toImage());
        contextMenu->close();
    }
    emit pictureTiles[6]->customContextMenuRequested(QPoint(10, 10));
    settle();
    if (QWidget *contextMenu = pictureTiles[6]->contextMenu()) {
        painter.drawText(QPoint(1000, 160), QStringLiteral("меню: нет файла"));
        painter.drawImage(QPoint(1000, 170), contextMenu->grab().toImage());
        contextMenu->close();
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString popupsFile = QStringLiteral("%1/timeline-popups@%2x.png").arg(folder, ratioText);
    if (!popups.save(popupsFile))
        ++failures;
    std::printf("%s\n", qPrintable(popupsFile));
    settle();
    // Both run whatever failed before, and read the same media files, which are still in place
    // here.
    failures += renderRows(folder, ratioText, video, photo, song);
    failures += renderPages(folder, ratioText, video, photo, song);
    return failures;
}

} // namespace

// The program has two roles, told apart by KV_GALLERY_RATIO. Without it, it is the parent, which
// draws nothing and starts itself once per ratio; with it, it is the child that draws. Qt reads
// the scale factor when the application object is made, so one process can't draw at both ratios.
int main(int argc, char **argv)
{
    const QString ratio = qEnvironmentVariable("KV_GALLERY_RATIO");
    if (ratio.isEmpty()) {
        // The parent: one child per ratio, each on a screen of that ratio.
        QCoreApplication app(argc, argv);
        const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("timelinegallery");
        // Just the parent makes the folder. Someone starting a child by hand has to create it and
        // set QT_SCALE_FACTOR as well.
        QDir().mkpath(folder);
        int failures = 0;
        for (const QString &r : {QStringLiteral("1"), QStringLiteral("1.5")}) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KV_GALLERY_RATIO"), r);
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), r);
            // A platform chosen by the user is kept; otherwise the child runs without a screen.
            if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            child.setProcessEnvironment(env);
            // Passes the child's output straight through, so the file names it prints show up on
            // the parent's console.
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            // A relative folder works too, as the child starts in the parent's working directory.
            child.start(QCoreApplication::applicationFilePath(), {folder});
            // Each child has 10 minutes. One that doesn't finish or reports an error counts as a
            // failure, and the other ratio is still drawn.
            if (!child.waitForFinished(600000) || child.exitCode() != 0)
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    CApplicaiton app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("timelinegallery");
    // The count of failed pictures is reduced to 0 or 1, which is all the parent looks at.
    return renderAt(folder, ratio) == 0 ? 0 : 1;
}
