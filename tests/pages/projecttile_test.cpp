// The project tile: what its labels say, the title shown on one line, the folder button that goes
// once the exported video is gone, and frames of the project shown only while the pointer rests on
// the tile (half a second after it came, never for an empty project).
#include "tests/pages/projectspagetesting.h"

#include "engine/thumbs/idocumentframesource.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/winevent.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QEnterEvent>

#include <QTemporaryDir>
#include <QUuid>
#include <atomic>

using namespace kvtest;

namespace {

constexpr int WaitMs = 60000; // a hung job, not a slow one
const QColor FrameColor(0, 200, 0);

// Every frame of the project is plain green, so the tile shows whether it paints frames.
class GreenFrames : public IDocumentFrameSource
{
public:
    explicit GreenFrames(const QSize &box)
        : m_box(box)
    {
    }
    // Seeking has nothing to do because the frame is the same at every position.
    void seek(std::int64_t) override {}
    QImage frameAt(std::int64_t, bool &atEnd) override
    {
        // The source never reports its end, so a caller gets green frames for as long as it asks.
        atEnd = false;
        QImage frame(m_box, QImage::Format_ARGB32_Premultiplied);
        frame.fill(FrameColor);
        return frame;
    }
    // Each call hands out the one event made with the source; the class itself never sets or
    // resets it.
    std::shared_ptr<WinEvent> frameEvent() const override { return m_composed; }

private:
    QSize m_box;
    std::shared_ptr<WinEvent> m_composed = WinEvent::create();
};

// Puts a ten-second photo clip at time 0 on the main video track, which gives the document a
// length. The library item is merged first because the clip refers to it only by uuid. The image
// size is entered by hand, so the file at the path need not exist.
void addPhotoScene(Document *document, const QString &path)
{
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(path);
    photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 360));
    document->libraryModel()->mergeItems({photo});
    document->createClip(Enums::PhotoClip, document->mainVideoTrack(true), photo.uuid, Time(0),
                         Time(10 * Time::TicksPerSecond));
}

// Looks the timer up by object name among the tile's children, so renaming a timer in the widget
// makes this return null.
QTimer *timerOf(MyVideosClipWidget *tile, const char *name)
{
    return tile->findChild<QTimer *>(QString::fromLatin1(name));
}

// Emits timeout directly, so no test waits out a real delay. This bypasses the timer's own expiry:
// even a single-shot timer stays active afterwards unless a slot stops it. The pointer must not be
// null.
void fireTimer(QTimer *timer)
{
    ASSERT_TRUE(timer->isActive());
    QMetaObject::invokeMethod(timer, "timeout");
}

QColor pictureCentre(MyVideosClipWidget *tile)
{
    // grab() paints the tile on the spot, so the pixel reflects its present state without waiting
    // for a paint event. A 200 x 150 image would be read at (100, 50).
    const QImage shown = tile->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 3);
}

} // namespace

TEST_F(ProjectsPageTest, TheInfoLineShowsTheExportedSizeOnlyWithAnExportedVideo)
{
    struct Case
    {
        const char *name;
        double aspect;
        QString exported;
        QSize size;
        QString info;
    };
    // The size needs both a stored path and a valid size: the second row lacks only the path, the
    // third only the size, and both fall back to the bare ratio.
    const Case cases[] = {
        {"16:9 exported", 16.0 / 9.0, QStringLiteral("/videos/film.mp4"), QSize(1920, 1080),
         QStringLiteral("16:9 (1920×1080)")},
        {"16:9 never exported", 16.0 / 9.0, QString(), QSize(1920, 1080), QStringLiteral("16:9")},
        {"exported without a stored size", 16.0 / 9.0, QStringLiteral("/videos/film.mp4"), QSize(),
         QStringLiteral("16:9")},
        {"portrait", 9.0 / 16.0, QStringLiteral("/videos/film.mp4"), QSize(720, 1280),
         QStringLiteral("9:16 (720×1280)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document document(DocType::Pro, c.aspect);
        document.setSize(c.size);
        document.setLastExportedPath(c.exported);
        MyVideosClipWidget tile(&document);
        EXPECT_EQ(tile.infoText(), c.info);
    }
}

TEST(ProjectTile, ATitleWithLineBreaksIsShownOnOneLine)
{
    // Each break character becomes its own space, so the pair \r\n leaves two spaces before the
    // last word, while the single \n and \t leave one each.
    EXPECT_EQ(MyVideosClipWidget::overlayTitle(QStringLiteral("Первая\nвторая\tтретья\r\nстрока")),
              QStringLiteral("Первая вторая третья  строка"));
    // Markup is dropped, and the boundary between two paragraphs counts as a line break, giving
    // one space.
    EXPECT_EQ(MyVideosClipWidget::overlayTitle(QStringLiteral("<p>Летом</p><p>на даче</p>")),
              QStringLiteral("Летом на даче"));
}

TEST_F(ProjectsPageTest, TheFolderButtonGoesWhenTheExportedVideoIsGone)
{
    // The folder exists but the film in it does not, so the click meets a missing video.
    QTemporaryDir videos;
    Document document(DocType::Pro, 16.0 / 9.0);
    MyVideosClipWidget tile(&document);
    EXPECT_EQ(tile.folderButton(), nullptr);

    // The tile already exists here, so the button has to appear in answer to the document's
    // change, not just at construction.
    document.setSize(QSize(1920, 1080));
    document.setLastExportedPath(videos.filePath(QStringLiteral("film.mp4"))); // never written
    ASSERT_NE(tile.folderButton(), nullptr);
    EXPECT_EQ(tile.folderButton()->toolTip(), QStringLiteral("Открыть папку"));
    // isVisible() is true only when the parents are shown too, hence show() before the check.
    tile.show();
    EXPECT_TRUE(tile.folderButton()->isVisible());

    kvtest::userClick(tile.folderButton());
    QApplication::processEvents(); // the button's click arrives from the event loop
    // The click on a missing video clears the path in the document, and the button disappears as a
    // result of that.
    EXPECT_TRUE(document.lastExportedPath().isEmpty());
    EXPECT_EQ(tile.folderButton(), nullptr);
}

TEST_F(ProjectsPageTest, FramesStartHalfASecondAfterTheHoverAndStopOnLeave)
{
    // Installed before the hover, so the frames this tile asks for come from the green source and
    // not from real rendering.
    generator->setDocumentFrameSourceFactory(
        [](Document *, const QSize &box, int) { return std::make_unique<GreenFrames>(box); });
    QTemporaryDir media;
    Document *project = projectAt(local(16, 9), QStringLiteral("Лето"));
    addPhotoScene(project, media.filePath(QStringLiteral("missing.png")));
    // A project without length never animates, so this guards against a failure below for the
    // wrong reason.
    ASSERT_TRUE(project->graphicalDuration().isValid());
    MyVideosClipWidget tile(project);
    tile.show();
    QTimer *hover = timerOf(&tile, "hoverTimer");
    ASSERT_NE(hover, nullptr);
    // The baseline: the still picture is not green, so green seen later can only come from the
    // frames.
    EXPECT_NE(pictureCentre(&tile), FrameColor);

    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    // sendEvent delivers before it returns, so the timer can be checked on the next line.
    QApplication::sendEvent(&tile, &enter);
    EXPECT_TRUE(hover->isActive());
    EXPECT_EQ(hover->interval(), 500);
    EXPECT_FALSE(tile.isAnimating()) << "nothing before the delay";

    fireTimer(hover);
    EXPECT_TRUE(tile.isAnimating());
    // Animation counts as started before a frame is ready, so the generator must finish its work
    // before the picture is compared.
    ASSERT_TRUE(generator->waitUntilIdle(WaitMs));
    EXPECT_GT(generator->documentFramesRendered(), 0);
    EXPECT_EQ(pictureCentre(&tile), FrameColor);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(tile.isAnimating());
    EXPECT_FALSE(timerOf(&tile, "animationTimer")->isActive());
    // Leaving also brings the still picture back; the last frame does not stay on the tile.
    EXPECT_NE(pictureCentre(&tile), FrameColor);

    // Leaving before the delay is over starts nothing.
    QApplication::sendEvent(&tile, &enter);
    QApplication::sendEvent(&tile, &leave);
    EXPECT_FALSE(hover->isActive());
}

TEST_F(ProjectsPageTest, AnEmptyProjectNeverAnimates)
{
    // Atomic so that the count stays correct if the factory is called from another thread.
    std::atomic<int> asked{0};
    generator->setDocumentFrameSourceFactory([&asked](Document *, const QSize &box, int) {
        ++asked;
        return std::make_unique<GreenFrames>(box);
    });
    Document *project = projectAt(local(16, 9), QStringLiteral("Пустой"));
    ASSERT_LE(project->graphicalDuration().ticks(), 0) << "no scene, no length";
    MyVideosClipWidget tile(project);
    tile.show();

    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    QApplication::sendEvent(&tile, &enter);
    // The hover timer starts for an empty project too; the decision not to animate falls when it
    // fires.
    fireTimer(timerOf(&tile, "hoverTimer"));
    EXPECT_FALSE(tile.isAnimating());
    // Waiting first means a request still in the queue would be counted before the check for zero.
    ASSERT_TRUE(generator->waitUntilIdle(WaitMs));
    EXPECT_EQ(asked, 0);
}

TEST_F(ProjectsPageTest, ATileWhoseProjectIsGonePaintsNothingAndIgnoresItsTimers)
{
    // Allocated by hand so that it can be deleted while the tile is still alive.
    auto *project = new Document(DocType::Pro, 16.0 / 9.0);
    MyVideosClipWidget tile(project);
    tile.show();
    delete project;
    EXPECT_EQ(tile.document(), nullptr);
    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    QApplication::sendEvent(&tile, &enter);
    // Entering still starts the timer without a project, so its handler has to cope with a null
    // document.
    fireTimer(timerOf(&tile, "hoverTimer"));
    EXPECT_FALSE(tile.isAnimating());
    // No picture, label or frame: the picture area is one plain colour.
    const QImage shown = tile.grab().toImage();
    const QColor plain = shown.pixelColor(10, 60);
    // Samples a grid of 13 x 13 points, x from 10 to 94 and y from 60 to 144, and stops at the
    // first that differs.
    for (int y = 60; y < 150; y += 7) {
        for (int x = 10; x < 100; x += 7)
            ASSERT_EQ(shown.pixelColor(x, y), plain) << x << "," << y;
    }
}
