// The page's edit requests over a real project: the property dispatcher, the playhead kept inside
// the selected scene, placing library items on the worker, closing and moving tiles. Expected values
// come from the rules a user relies on (a scene's middle stays its middle, a new scene lands after
// the selected one), written out here.
#include "document/settingsprovider.h"
#include "tests/timeline/timelinewidgetfixture.h"
#include "uilib/capplicaiton.h"
#include "widgets/progressdialog.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>
#include <QUrl>

#include <atomic>

using namespace timelinetest;

namespace {

class TimelineRequests : public TimelineWidgetFixture
{
protected:
    void SetUp() override
    {
        TimelineWidgetFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        settings =
            std::make_unique<SettingsProvider>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
    }

    void TearDown() override
    {
        SimpleTimelineWidget::setPlacementClock({});
        TimelineWidgetFixture::TearDown();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
        settings.reset();
    }

    void open()
    {
        page->rebind(doc.get());
        settle();
    }

    std::unique_ptr<QMimeData> libraryData(const QStringList &uuids)
    {
        QModelIndexList indexes;
        for (const QString &uuid : uuids)
            indexes << doc->libraryModel()->indexByUuid(uuid);
        return std::unique_ptr<QMimeData>(doc->libraryModel()->mimeData(indexes));
    }

    QStringList libUuidsOfVideoTrack()
    {
        QStringList out;
        for (const QString &uuid : doc->clipsOfTrackByPos(videoTrack))
            out << doc->clip(uuid)->libUuid();
        return out;
    }

    Time duration(const DocClipPtr &clip) const { return clip->property(PropertyKeys::ClipDuration).value<Time>(); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsProvider> settings;
};

TEST_F(TimelineRequests, ASceneLengthOfZeroOrLessBecomesThreeSecondsAndTheNewDefault)
{
    const struct
    {
        const char *what;
        qint64 askedMs;
        qint64 expectedMs;
    } cases[] = {
        {"zero", 0, 3000},
        {"negative", -500, 3000},
        {"a plain length", 4200, 4200},
    };
    const DocClipPtr clip = scene(0, 2000);
    open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        page->changeClipProperty(clip->uuid(), PropertyKeys::ClipDuration, QVariant::fromValue(ms(c.askedMs)));
        settle();
        EXPECT_EQ(duration(clip), ms(c.expectedMs));
        EXPECT_EQ(settings->defPhotoDurationMsec(), c.expectedMs);
    }
}

TEST_F(TimelineRequests, ALengthForNoSceneInParticularAppliesToEveryPhotoScene)
{
    const DocClipPtr a = scene(0, 2000);
    const DocClipPtr b = scene(2000, 5000);
    open();
    page->changeClipProperty(QString(), PropertyKeys::ClipDuration, QVariant::fromValue(ms(1500)));
    settle();
    EXPECT_EQ(duration(a), ms(1500));
    EXPECT_EQ(duration(b), ms(1500));
    EXPECT_EQ(b->property(PropertyKeys::ClipPos).value<Time>(), ms(1500));
}

TEST_F(TimelineRequests, UnknownNamesAndFreeRotationChangeNothing)
{
    const DocClipPtr a = scene(0, 2000);
    open();
    const int steps = doc->undoStack()->count();
    page->changeClipProperty(a->uuid(), QStringLiteral("FreeRotate"), 45);
    page->changeClipProperty(a->uuid(), QStringLiteral("Whatever"), 1);
    EXPECT_EQ(doc->undoStack()->count(), steps);
}

TEST_F(TimelineRequests, ASpeedChangeKeepsThePlayheadAtTheMiddleOfTheScene)
{
    const DocClipPtr video = addClip(Enums::VideoClip, videoItem, 0, 8000);
    open();
    page->selectClip(video);
    settle();
    page->posSlider()->setValue(ms(4000));

    page->changeClipProperty(video->uuid(), PropertyKeys::Speed, 2.0);
    settle();
    ASSERT_EQ(duration(video), ms(4000)) << "eight seconds at double speed";
    EXPECT_EQ(page->posSlider()->value(), ms(2000));
}

TEST_F(TimelineRequests, ALengthChangeKeepsThePlayheadsOffsetWithinTheScene)
{
    const DocClipPtr first = scene(0, 2000);
    const DocClipPtr second = scene(2000, 6000);
    open();
    page->selectClip(second);
    settle();
    const struct
    {
        const char *what;
        qint64 playheadMs;
        qint64 newLengthMs;
        qint64 expectedMs;
    } cases[] = {
        {"inside the shorter scene", 3000, 4000, 3000},
        {"past the shorter scene's end: clamped to it", 5500, 2000, 4000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        page->posSlider()->setValue(ms(c.playheadMs));
        page->changeClipProperty(second->uuid(), PropertyKeys::ClipDuration, QVariant::fromValue(ms(c.newLengthMs)));
        settle();
        EXPECT_EQ(page->posSlider()->value(), ms(c.expectedMs));
    }
    Q_UNUSED(first);
}

TEST_F(TimelineRequests, PlacedItemsGoInOrderAndOnlyTheFirstIsSelected)
{
    const struct
    {
        const char *what;
        bool selectExisting;
        QStringList expected; // library items along the track; "x" the scene there before
    } cases[] = {
        {"nothing selected: appended", false, {"x0", "x1", "a", "b", "c"}},
        {"after the selected scene", true, {"x0", "a", "b", "c", "x1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const QString b = addItem(Enums::PhotoClip, tiletest::photo(), QStringLiteral("b"), -1, QSize(640, 480));
        const QString cc = addItem(Enums::PhotoClip, tiletest::photo(), QStringLiteral("c"), -1, QSize(640, 480));
        const QString x = addItem(Enums::ColorClip, QString(), QStringLiteral("x"), 3000, QSize());
        const DocClipPtr x0 = addClip(Enums::ColorClip, x, 0, 3000);
        const DocClipPtr x1 = addClip(Enums::ColorClip, x, 3000, 3000);
        open();
        if (c.selectExisting)
            page->selectClip(x0);
        else
            page->scrollArea()->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr());
        settle();

        const auto data = libraryData({photoItem, b, cc});
        page->placeOnTimeline(data.get(), -1);
        settle();

        QStringList names;
        for (const QString &uuid : doc->clipsOfTrackByPos(videoTrack)) {
            const DocClipPtr clip = doc->clip(uuid);
            names << (uuid == x0->uuid()             ? "x0"
                      : uuid == x1->uuid()           ? "x1"
                      : clip->libUuid() == photoItem ? "a"
                      : clip->libUuid() == b         ? "b"
                                                     : "c");
        }
        EXPECT_EQ(names, c.expected);
        const int at = c.expected.indexOf("a");
        ASSERT_NE(selectedClip(), nullptr);
        EXPECT_EQ(selectedClip()->uuid(), doc->clipsOfTrackByPos(videoTrack).value(at));
        EXPECT_EQ(doc->undoStack()->undoText(), QStringLiteral("Добавление сцен"));
        EXPECT_FALSE(page->isPlacing());
    }
}

// What the storyboard shows of its project's timing: the ruler's boundaries, the playhead's, its
// range, the time a click in the middle and at the right end of each tile gives, and which tiles show
// a transition button (the last one does not).
struct PageTiming
{
    QVector<Time> ruler;
    QVector<Time> playhead;
    Time maximum;
    QVector<Time> clicks;
    QVector<bool> transitionButtons;

    bool operator==(const PageTiming &other) const
    {
        return ruler == other.ruler && playhead == other.playhead && maximum == other.maximum &&
               clicks == other.clicks && transitionButtons == other.transitionButtons;
    }
};

std::ostream &operator<<(std::ostream &out, const PageTiming &timing)
{
    const auto list = [&out](const char *name, const QVector<Time> &times) {
        out << name << ":";
        for (const Time &time : times)
            out << " " << time.toMsecs();
    };
    list("ruler", timing.ruler);
    list(", playhead", timing.playhead);
    out << ", maximum " << timing.maximum.toMsecs();
    list(", clicks", timing.clicks);
    out << ", buttons:";
    for (bool shown : timing.transitionButtons)
        out << (shown ? " +" : " -");
    return out;
}

PageTiming timingOf(SimpleTimelineWidget *page, Document *doc, const QString &videoTrack)
{
    PageTiming timing;
    timing.ruler = page->container()->boundaries();
    SimpleTimelinePosSlider *slider = page->posSlider();
    timing.playhead = slider->boundaries();
    timing.maximum = slider->maximum();
    const int cell = slider->tileWidth() + slider->tileSpacing();
    const QStringList clips = doc->clipsOfTrackByPos(videoTrack);
    for (int i = 0; i < clips.size(); ++i) {
        timing.clicks << slider->timeAtPixel(i * cell + cell / 2) << slider->timeAtPixel((i + 1) * cell - 2);
        auto *tile = qobject_cast<SimpleTimelineClipWidget *>(page->videoRow()->widgetAt(i));
        timing.transitionButtons << (tile && tile->transitionButton() && !tile->transitionButton()->isHidden());
    }
    return timing;
}

// Several library items placed at once ("Добавить файл(ы) на таймлайн"): the page ends as a page built
// afresh over the same project shows it.
TEST_F(TimelineRequests, PlacingSeveralItemsAtOnceLeavesThePageAsAFreshLayoutWould)
{
    for (const int count : {2, 5, 20}) {
        SCOPED_TRACE(count);
        TearDown();
        SetUp();
        const QString x = addItem(Enums::ColorClip, QString(), QStringLiteral("x"), 3000, QSize());
        addClip(Enums::ColorClip, x, 0, 3000);
        addClip(Enums::ColorClip, x, 3000, 5000);
        open();
        QStringList uuids;
        for (int i = 0; i < count; ++i)
            uuids << photoItem;
        const auto data = libraryData(uuids);
        // On a loaded machine the page's coalescing timer fires while the placement turns the event
        // loop, before the placement's undo step has ended: here it fires at every turn.
        page->timer(SimpleTimelineWidget::RelayoutTimer)->setInterval(0);
        page->placeOnTimeline(data.get(), -1);
        settle();
        ASSERT_EQ(doc->clipsOfTrackByPos(videoTrack).size(), count + 2);
        const PageTiming placed = timingOf(page, doc.get(), videoTrack);
        EXPECT_EQ(placed.ruler.last(), doc->graphicalDuration());

        auto *fresh = new SimpleTimelineWidget(kPageStyle, host.get());
        fresh->setGeometry(page->geometry());
        fresh->show();
        fresh->rebind(doc.get());
        settle(fresh);
        EXPECT_EQ(placed, timingOf(fresh, doc.get(), videoTrack));
        delete fresh;
    }
}

// A hundred items are placed while the GUI thread keeps turning its event loop: a task on Qt's pool
// paces them and updates the progress window, and every scene is added on the GUI thread, which owns
// the document. A clock that jumps ten seconds a reading makes the estimate for the rest pass half a
// second at the first look, so the window must show whatever the machine's speed.
TEST_F(TimelineRequests, AHundredItemsArePlacedWhileTheGuiTurnsWithTheProgressWindow)
{
    open();
    std::atomic<qint64> now{0};
    SimpleTimelineWidget::setPlacementClock([&now] { return now.fetch_add(10000); });
    int addedElsewhere = 0;
    QObject::connect(
        doc.get(), &Document::clipAdded, doc.get(),
        [&](const QString &, const QString &) {
            if (QThread::currentThread() != qApp->thread())
                ++addedElsewhere;
        },
        Qt::DirectConnection);
    QStringList uuids;
    for (int i = 0; i < 100; ++i)
        uuids << photoItem;
    const auto data = libraryData(uuids);
    int turns = 0;
    bool dialogSeen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ++turns;
        dialogSeen = dialogSeen || ProgressDialog::instance()->isVisible();
    });
    watcher.start(0);

    page->placeOnTimeline(data.get(), -1);
    watcher.stop();
    settle();

    EXPECT_EQ(addedElsewhere, 0) << "the document was changed off its thread";
    EXPECT_TRUE(dialogSeen);
    EXPECT_GT(turns, 0) << "the GUI thread stood still during the placement";
    // The task counted the items in the window's title while it showed.
    EXPECT_TRUE(ProgressDialog::instance()->windowTitle().endsWith(QStringLiteral(" из 100…")))
        << qPrintable(ProgressDialog::instance()->windowTitle());
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack).size(), 100);
    EXPECT_EQ(page->videoTiles().size(), 100);
    ASSERT_NE(selectedClip(), nullptr);
    EXPECT_EQ(selectedClip()->uuid(), doc->clipsOfTrackByPos(videoTrack).first());
    // One undo step takes all of them away.
    doc->undoStack()->undo();
    settle();
    EXPECT_TRUE(doc->clipsOfTrackByPos(videoTrack).isEmpty());
    EXPECT_TRUE(page->videoTiles().isEmpty());
}

TEST_F(TimelineRequests, DataWithoutLibraryItemsPlacesNothing)
{
    open();
    const int steps = doc->undoStack()->count();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(tiletest::photo())});
    page->placeOnTimeline(&files, -1);
    settle();
    EXPECT_TRUE(doc->clipsOfTrackByPos(videoTrack).isEmpty());
    EXPECT_EQ(doc->undoStack()->count(), steps);
}

TEST_F(TimelineRequests, ClosingASceneSelectsTheNextOrElseThePreviousOne)
{
    const struct
    {
        const char *what;
        int scenes;
        int closed;
        int expected; // index before the close; -1 for no selection
    } cases[] = {
        {"the first of three: the next", 3, 0, 1},
        {"the last of three: the previous", 3, 2, 1},
        {"the only one: nothing", 1, 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QList<DocClipPtr> clips;
        for (int i = 0; i < c.scenes; ++i)
            clips << scene(i * 3000, 3000);
        open();
        page->selectClip(clips[c.closed]);
        settle();
        Q_EMIT tileOf(clips[c.closed])->closeClicked();
        settle();
        EXPECT_EQ(doc->clip(clips[c.closed]->uuid()), nullptr);
        if (c.expected < 0)
            EXPECT_EQ(selectedClip(), nullptr);
        else
            EXPECT_EQ(selectedClip(), clips[c.expected]);
    }
}

TEST_F(TimelineRequests, AMovedTileMovesItsSceneAndThePlayheadFollows)
{
    const DocClipPtr a = scene(0, 2000);
    const DocClipPtr b = scene(2000, 3000);
    open();
    page->selectClip(a);
    settle();
    Q_EMIT page->videoRow()->clipMoveRequested(tileOf(a), 0, 1);
    settle();
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{b->uuid(), a->uuid()}));
    EXPECT_EQ(page->posSlider()->value(), ms(3000));
}

} // namespace
