// The main window on small screens: on a 1366 x 768 screen at 150 % (911 x 512 logical pixels) every
// page fits the window without cutting a control off, the player's picture gives up height before the
// storyboard, what is taller than its room scrolls to its last control, and no page widens the window
// behind the user's back. The suite runs at device pixel ratio 1 and again at 1.5 (tests/CMakeLists.txt).
#include "app/export/exportdialog.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "pages/player.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "properties/audiosilencepopup.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/clippropertieswidget.h"
#include "properties/cropeditor.h"
#include "properties/durationpopup.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopup.h"
#include "properties/motionpopupbutton.h"
#include "tests/app/mainwindowparts.h"
#include "tests/app/mainwindowtesting.h"
#include "tests/storage/projectfixture.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelineeditor.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/simpletimelinewidget.h"
#include "timeline/transitionpopup.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cstack.h"
#include "widgets/pagetoolbar.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/titlebar.h"
#include "widgets/watermarkselector.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

using apptest::MainWindowTest;
using apptest::partsOf;
using apptest::pixelsOffGround;

namespace {

// 1366 x 768 device pixels at a pixel ratio of 1.5, as the window system rounds them.
constexpr int kSmallScreenWidth = 911;
constexpr int kSmallScreenHeight = 512;

QString describe(QWidget *widget)
{
    const QString name = widget->objectName().isEmpty() ? QString() : QLatin1Char(' ') + widget->objectName();
    return QLatin1String(widget->metaObject()->className()) + name;
}

// Lets every pending layout run: a page's new minimum climbs through the stack, the scroll area and
// the window's grid one posted layout request at a time.
void settleLayouts()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Whether the widget lies in content that scrolls on purpose (a list that pans, a page that scrolls
// up and down) along the direction asked.
bool scrollsAlong(QWidget *widget, QWidget *window, Qt::Orientation orientation)
{
    for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
            const QScrollBar *bar =
                orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
            if (bar->maximum() > 0)
                return true;
        }
    }
    return false;
}

// The shown widgets under the root that stick out of their parent or out of the window at a side
// where nothing scrolls them back, as the user would miss them.
QStringList cutOff(QWidget *root, QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->isWindow() || !widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        // A scroll area places its viewport itself, inside its own frame.
        if (qobject_cast<QAbstractScrollArea *>(widget->parentWidget()) &&
            widget == static_cast<QAbstractScrollArea *>(widget->parentWidget())->viewport())
            continue;
        const QWidget *parent = widget->parentWidget();
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QRect &own = widget->geometry();
        const bool sideways = own.left() < 0 || own.right() >= parent->width() + 1 || inWindow.left() < 0 ||
                              inWindow.right() >= window->width();
        const bool upOrDown = own.top() < 0 || own.bottom() >= parent->height() + 1 || inWindow.top() < 0 ||
                              inWindow.bottom() >= window->height();
        if ((sideways && !scrollsAlong(widget, window, Qt::Horizontal)) ||
            (upOrDown && !scrollsAlong(widget, window, Qt::Vertical)))
            cut << QStringLiteral("%1 at (%2, %3) %4x%5 in %6 of %7x%8")
                       .arg(describe(widget))
                       .arg(own.x())
                       .arg(own.y())
                       .arg(own.width())
                       .arg(own.height())
                       .arg(describe(widget->parentWidget()))
                       .arg(parent->width())
                       .arg(parent->height());
    }
    return cut;
}

// The last item of a list, with the list scrolled to its end: empty when it shows whole.
QString lastItemOutOfReach(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    if (!model || model->rowCount() == 0)
        return QStringLiteral("the list is empty");
    const QModelIndex last = model->index(model->rowCount() - 1, 0);
    // The list scrolls smoothly: a glide already under way may carry the bar off its end for a while.
    QScrollBar *bar = view->verticalScrollBar();
    const auto lastShowsWhole = [&] {
        if (bar->value() != bar->maximum())
            bar->setValue(bar->maximum());
        const QRect shown = view->visualRect(last);
        return !shown.isEmpty() && view->viewport()->rect().contains(shown);
    };
    if (apptest::turnEventsUntil(lastShowsWhole))
        return QString();
    const QRect shown = view->visualRect(last);
    return QStringLiteral("the last item at %1..%2 in a view of height %3, scrolled to %4 of %5")
        .arg(shown.top())
        .arg(shown.bottom())
        .arg(view->viewport()->height())
        .arg(view->verticalScrollBar()->value())
        .arg(view->verticalScrollBar()->maximum());
}

// The lowest shown control of the panel's page, brought into view by the panel's scroll bar.
QString lastControlOutOfReach(ClipPropertiesWidget *panel, QWidget *page)
{
    QScrollArea *area = panel->findChild<QScrollArea *>();
    if (!area || !area->isAncestorOf(page))
        return QStringLiteral("the page is not in a scroll area");
    QWidget *lowest = nullptr;
    int bottom = -1;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page) || widget->height() <= 0)
            continue;
        const int widgetBottom = widget->mapTo(page, QPoint(0, widget->height())).y();
        if (widgetBottom > bottom) {
            bottom = widgetBottom;
            lowest = widget;
        }
    }
    if (!lowest)
        return QStringLiteral("the page shows nothing");
    // Scrolled as far as it takes to bring the control's bottom into view.
    const int bottomInContent = lowest->mapTo(area->widget(), QPoint(0, lowest->height())).y();
    area->verticalScrollBar()->setValue(bottomInContent - area->viewport()->height());
    QCoreApplication::processEvents();
    const QRect inViewport(lowest->mapTo(area->viewport(), QPoint(0, 0)), lowest->size());
    const QRect view = area->viewport()->rect();
    if (view.contains(inViewport))
        return QString();
    // A control taller than the view (a text box on a low screen) shows its end here and its start
    // when scrolled up by its height: every part of it comes into view.
    if (inViewport.height() > view.height() && inViewport.bottom() <= view.bottom() &&
        area->verticalScrollBar()->value() - (inViewport.height() - view.height()) >= 0)
        return QString();
    return QStringLiteral("%1 at (%2, %3) %4x%5 beyond a view of %6x%7")
        .arg(describe(lowest))
        .arg(inViewport.left())
        .arg(inViewport.top())
        .arg(inViewport.width())
        .arg(inViewport.height())
        .arg(area->viewport()->width())
        .arg(area->viewport()->height());
}

// The widest the window has been since the last reset.
class WidestWidth : public QObject
{
public:
    explicit WidestWidth(QWidget *window)
        : m_window(window)
    {
        window->installEventFilter(this);
        reset();
    }
    void reset() { m_widest = m_window->width(); }
    int widest() const { return m_widest; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            m_widest = qMax(m_widest, m_window->width());
        return false;
    }

private:
    QWidget *m_window;
    int m_widest = 0;
};

// A laptop's or a desktop's screen of so many device pixels, the primary one, added to the offscreen
// platform for a case: the window, its popups and dialogs are measured against its available area.
class DeviceScreen : public QPlatformScreen
{
public:
    explicit DeviceScreen(QSize size)
        : m_size(size)
    {
    }
    QRect geometry() const override { return QRect(QPoint(0, 0), m_size); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_ARGB32_Premultiplied; }

private:
    QSize m_size;
};

// The whole rows of the list that show in its viewport, scrolled to its top; and how many rows its
// items make in all.
struct ListRows
{
    int shown = 0;
    int total = 0;
};

ListRows rowsOf(QAbstractItemView *view)
{
    ListRows rows;
    QAbstractItemModel *model = view->model();
    if (!model)
        return rows;
    view->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QSet<int> all;
    QSet<int> whole;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QRect item = view->visualRect(model->index(row, 0, view->rootIndex()));
        if (item.isEmpty())
            continue;
        all.insert(item.top() + view->verticalScrollBar()->value());
        if (view->viewport()->rect().contains(item))
            whole.insert(item.top());
    }
    rows.shown = whole.size();
    rows.total = all.size();
    return rows;
}

// Where the popup stands against the screen's available area and the button that opened it, and
// what of it is cut off; empty when it shows whole beside its button.
QStringList popupFaults(CWindowMenu *popup, QWidget *button, const QRect &available)
{
    QStringList faults;
    const QRect shown = popup->frameGeometry();
    if (!available.contains(shown))
        faults << QStringLiteral("at (%1, %2) %3x%4 outside the screen's %5x%6")
                      .arg(shown.x())
                      .arg(shown.y())
                      .arg(shown.width())
                      .arg(shown.height())
                      .arg(available.width())
                      .arg(available.height());
    if (popup->geometry().intersects(globalRect(button)))
        faults << QStringLiteral("covers its button");
    faults << cutOff(popup, popup);
    // A popup lower than its items scrolls: its last item comes into view.
    if (QScrollArea *area = popup->scrollArea()) {
        QWidget *content = area->widget();
        QWidget *last = nullptr;
        for (QWidget *child : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(content) && (!last || child->y() > last->y()))
                last = child;
        }
        if (last) {
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            const QRect inViewport(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
            if (!area->viewport()->rect().contains(inViewport))
                faults << QStringLiteral("its last item out of reach");
            area->verticalScrollBar()->setValue(0);
        }
    }
    return faults;
}

} // namespace

// Over the real storyboard, whose rows of tiles set the lower part's height.
class MainWindowFit : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimpleTimelineWidget::registerFactory();
        // The text presets and the filters the pages list.
        kvtest::fillPresetLibraries();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        removeScreen();
    }

    // The window on a screen of so many device pixels (the primary one), over its available area.
    MainWindow *showOnScreen(QSize device)
    {
        removeScreen();
        m_screen = new DeviceScreen(device);
        QWindowSystemInterface::handleScreenAdded(m_screen, true);
        available = m_screen->screen()->availableGeometry();
        MainWindow *w = showWindow(available.size());
        w->setGeometry(available);
        settleLayouts();
        return w;
    }

    void removeScreen()
    {
        if (m_screen)
            QWindowSystemInterface::handleScreenRemoved(m_screen);
        m_screen = nullptr;
    }

    // The clips of the project that buildProject made: the two scenes and the sound.
    QStringList scenes() const { return doc->clipsOfTrackByPos(doc->mainVideoTrack(false)); }
    DocClipPtr sound() const
    {
        const QStringList sounds = doc->clipsOfTrackByPos(doc->mainAudioTrack(false));
        return sounds.isEmpty() ? DocClipPtr() : doc->clip(sounds.first());
    }

    QRect available;

    // Scenes of a video and a photo and a sound under them; the library holds every kind of file.
    DocClipPtr buildProject()
    {
        const QString video = importFile(QStringLiteral("video.mp4"));
        const QString photo = importFile(QStringLiteral("photo.png"));
        const QString tone = importFile(QStringLiteral("tone.wav"));
        for (const char *name : {"mute.mp4", "moving.gif"})
            EXPECT_FALSE(importFile(QLatin1String(name)).isEmpty()) << name;
        auto *storyboard = dynamic_cast<SimpleTimelineWidget *>(partsOf(window).timeline());
        if (video.isEmpty() || photo.isEmpty() || tone.isEmpty() || !storyboard)
            return DocClipPtr();
        SimpleTimelineEditor *editor = storyboard->editor();
        const QString main = doc->mainVideoTrack(true);
        editor->addScene(main, Enums::VideoClip, video, Time::fromMsecs(2000), 0);
        editor->addScene(main, Enums::PhotoClip, photo, Time::fromMsecs(3000), 1);
        editor->addScene(doc->mainAudioTrack(true), Enums::AudioClip, tone, Time::fromMsecs(2000), 0);
        const QStringList scenes = doc->clipsOfTrackByPos(main);
        if (scenes.size() != 2)
            return DocClipPtr();
        const DocClipPtr first = doc->clip(scenes.first());
        window->setCurrentClip(first);
        QCoreApplication::processEvents();
        return first;
    }

    // The storyboard's picture tiles that the window cuts: each shows whole, top to bottom.
    QStringList tilesCutUpOrDown() const
    {
        QStringList cut;
        const QList<SimpleTimelineClipWidget *> tiles =
            partsOf(window).timeline()->findChildren<SimpleTimelineClipWidget *>();
        int shown = 0;
        for (SimpleTimelineClipWidget *tile : tiles) {
            if (!tile->isVisibleTo(window) || tile->height() <= 0)
                continue;
            ++shown;
            const QRect visible = tile->visibleRegion().boundingRect();
            if (visible.height() != tile->height())
                cut << QStringLiteral("%1 of %2 rows shown").arg(visible.height()).arg(tile->height());
        }
        if (shown == 0)
            cut << QStringLiteral("no tile shown");
        return cut;
    }

private:
    DeviceScreen *m_screen = nullptr;
};

TEST_F(MainWindowFit, EveryPageFitsA1366By768ScreenAt150Percent)
{
    struct Row
    {
        const char *name;
        UiEnums::Page page;
    };
    const Row rows[] = {
        {"library", UiEnums::MediaLibrary}, {"colours", UiEnums::AddColor}, {"projects", UiEnums::MyVideos},
        {"general", UiEnums::Prop_General}, {"audio", UiEnums::Prop_Audio}, {"trim", UiEnums::Prop_Trim},
        {"crop", UiEnums::Prop_Crop},       {"text", UiEnums::Prop_Text},   {"filters", UiEnums::Prop_Filters},
    };
    const QSize screen(kSmallScreenWidth, kSmallScreenHeight);
    MainWindow *w = showWindow(screen);
    ASSERT_TRUE(buildProject());
    EXPECT_EQ(w->geometry().size(), screen) << "the window takes the screen";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        w->setPage(row.page);
        settleLayouts();
        ASSERT_EQ(w->currentPage(), row.page);
        EXPECT_EQ(w->geometry().size(), screen) << "the page needs a larger window";
        EXPECT_LE(w->frameGeometry().height(), kSmallScreenHeight) << "the frame goes past the screen";
        EXPECT_LE(w->minimumWidth(), kSmallScreenWidth);
        EXPECT_LE(w->minimumHeight(), kSmallScreenHeight);
        const QStringList cut = cutOff(w, w);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        if (row.page != UiEnums::MyVideos) {
            const QStringList tiles = tilesCutUpOrDown();
            EXPECT_TRUE(tiles.isEmpty()) << "the storyboard's row of tiles: "
                                         << tiles.join(QLatin1String(", ")).toStdString();
        }
        if (row.page == UiEnums::MediaLibrary || row.page == UiEnums::AddColor) {
            EXPECT_EQ(lastItemOutOfReach(partsOf(w).library()->view()).toStdString(), std::string());
        }
        if (row.page & UiEnums::Prop_Mask && row.page != UiEnums::Prop_Trim) {
            ClipPropertiesWidget *panel = partsOf(w).clipProperties();
            EXPECT_EQ(lastControlOutOfReach(panel, panel->page(row.page)).toStdString(), std::string());
        }
        w->backToLibrary();
        QCoreApplication::processEvents();
    }
}

// A lower window takes its height from the player's picture; the storyboard keeps its rows until the
// pages above it would get less height than it has, then it gives up tile height, its tiles whole.
TEST_F(MainWindowFit, ThePlayersPictureGivesUpHeightBeforeTheStoryboard)
{
    // 1920 x 1080 at 150 %, then lower down to 1366 x 768 at 150 %.
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, 720));
    ASSERT_TRUE(buildProject());
    settleLayouts();
    QWidget *picture = w->player()->renderContainer()->videoRender();
    const int storyboard = partsOf(w).timelinePage()->height();
    const int tallPicture = picture->height();
    ASSERT_GT(tallPicture, 0);
    for (int height : {640, 580}) {
        SCOPED_TRACE(height);
        w->resize(kSmallScreenWidth, height);
        settleLayouts();
        ASSERT_EQ(w->height(), height);
        EXPECT_EQ(partsOf(w).timelinePage()->height(), storyboard) << "the storyboard gave up height";
        EXPECT_TRUE(tilesCutUpOrDown().isEmpty()) << tilesCutUpOrDown().join(QLatin1String(", ")).toStdString();
        // The picture keeps the project's 16:9 inside the room left: it loses at most what the
        // window loses (nothing while its width is what bounds it).
        EXPECT_LE(picture->height(), tallPicture);
        EXPECT_GE(picture->height(), tallPicture - (720 - height));
    }
    EXPECT_LT(picture->height(), tallPicture) << "at the lowest the picture gave up nothing";
    EXPECT_GT(picture->height(), 0) << "the picture is gone";

    // 1366 x 768 at 150 %: the pages and the player get their fair share, as high as the storyboard.
    w->resize(kSmallScreenWidth, kSmallScreenHeight);
    settleLayouts();
    ASSERT_EQ(w->height(), kSmallScreenHeight);
    EXPECT_LT(apptest::MainWindowParts(w).timelinePage()->height(), storyboard)
        << "the storyboard kept its height on a low screen";
    EXPECT_GE(apptest::MainWindowParts(w).playerPage()->height(), apptest::MainWindowParts(w).timelinePage()->height())
        << "the pages get less than the storyboard";
    EXPECT_TRUE(tilesCutUpOrDown().isEmpty()) << tilesCutUpOrDown().join(QLatin1String(", ")).toStdString();
    EXPECT_GT(picture->height(), 0) << "the picture is gone";
}

// On a 1366 x 768 screen at 150 % the storyboard gives its tiles' height to the property page: the
// panel's view is at least as high as the storyboard under the scene toolbar, its tiles still whole.
TEST_F(MainWindowFit, TheStoryboardGivesItsRoomToThePropertyPageOnALowScreen)
{
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, kSmallScreenHeight));
    const DocClipPtr first = buildProject();
    ASSERT_TRUE(first);
    doc->setClipProperty(first->uuid(), PropertyKeys::FrameScaleStrategy, int(Enums::Crop), Enums::DontMerge);
    ClipPropertiesWidget *panel = partsOf(w).clipProperties();
    QScrollArea *area = panel->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    for (const UiEnums::Page page : {UiEnums::Prop_Crop, UiEnums::Prop_Text, UiEnums::Prop_Filters}) {
        SCOPED_TRACE(int(page));
        w->setPage(page);
        settleLayouts();
        ASSERT_EQ(w->currentPage(), page);
        PageWithToolbar *timelinePage = partsOf(w).timelinePage();
        const int storyboard = timelinePage->height() - timelinePage->toolbar()->height();
        EXPECT_GE(area->viewport()->height(), storyboard) << "the storyboard keeps more room than the page";
        EXPECT_TRUE(tilesCutUpOrDown().isEmpty()) << tilesCutUpOrDown().join(QLatin1String(", ")).toStdString();
    }
}

TEST_F(MainWindowFit, TheTrimPageLeavesTheWindowAsWideAsItWas)
{
    // 1366 x 768 and 1920 x 1080 at 150 %, and 1920 x 1080 at 100 %.
    const QSize screens[] = {QSize(kSmallScreenWidth, 512), QSize(1280, 720), QSize(1920, 1080)};
    MainWindow *w = showWindow(screens[0]);
    WidestWidth widest(w);
    for (const QSize &screen : screens) {
        SCOPED_TRACE(screen.width());
        w->resize(screen);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->width(), screen.width());
        widest.reset();
        w->setPage(UiEnums::Prop_Trim);
        QCoreApplication::processEvents();
        EXPECT_FALSE(partsOf(w).stack()->isVisible());
        EXPECT_EQ(w->width(), screen.width()) << "the trim page widened the window";
        partsOf(w).titlebar()->backButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);
        EXPECT_TRUE(partsOf(w).stack()->isVisible());
        EXPECT_EQ(w->width(), screen.width()) << "the window stays wider after the trim page";
        EXPECT_EQ(widest.widest(), screen.width()) << "the window grew while the stack slid out or back";
    }
}

// At 911 pixels the library's add buttons give up their texts for their icons (the colour button,
// used less, first), the texts becoming tooltips; a wide window gives the texts back. A button never
// shows a shortened text.
TEST_F(MainWindowFit, TheLibrarysAddButtonsShowTheirIconsWhenTheirTextsHaveNoRoom)
{
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, kSmallScreenHeight));
    ASSERT_TRUE(buildProject());
    const QList<ShrinkableButton *> buttons = partsOf(w).library()->toolbar()->findChildren<ShrinkableButton *>();
    QStringList texts;
    for (ShrinkableButton *button : buttons)
        texts << button->fullText();
    ASSERT_EQ(texts, QStringList({QStringLiteral("Добавить файлы"), QStringLiteral("Добавить цвет")}));
    ShrinkableButton *colour = buttons.last();
    for (const int width : {kSmallScreenWidth, 1920, kSmallScreenWidth}) {
        SCOPED_TRACE(width);
        w->resize(width, kSmallScreenHeight);
        QCoreApplication::processEvents();
        if (width == kSmallScreenWidth) {
            EXPECT_TRUE(colour->text().isEmpty()) << "no room for every text at 911 pixels";
        }
        for (ShrinkableButton *button : buttons) {
            SCOPED_TRACE(button->fullText().toStdString());
            ASSERT_TRUE(button->isVisible());
            if (width == 1920 || !button->text().isEmpty()) {
                EXPECT_EQ(button->text(), button->fullText());
                EXPECT_TRUE(button->toolTip().isEmpty());
            } else {
                EXPECT_EQ(button->toolTip(), button->fullText());
            }
            // As wide as its face asks: the text whole (never "Доба..."), the icon whole.
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_GT(pixelsOffGround(button), 20) << "the button shows its icon";
        }
    }
}

// The screens a user has: 1366 x 768 (the most common laptop's) and 1920 x 1080, at the pixel ratio of
// the run (1, and 1.5 in the second run). On each page the lists show two whole rows at least (a lower
// page scrolls), the crop picture takes the room below its settings, nothing is cut, and the window
// fits the screen's available area.
TEST_F(MainWindowFit, EveryPageShowsItsListsAndPicturesOnALaptopAndADesktopScreen)
{
    struct Row
    {
        const char *name;
        UiEnums::Page page;
    };
    const Row rows[] = {
        {"library", UiEnums::MediaLibrary}, {"projects", UiEnums::MyVideos}, {"general", UiEnums::Prop_General},
        {"audio", UiEnums::Prop_Audio},     {"crop", UiEnums::Prop_Crop},    {"text", UiEnums::Prop_Text},
        {"filters", UiEnums::Prop_Filters},
    };
    bool built = false;
    for (const QSize device : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(device.width());
        MainWindow *w = showOnScreen(device);
        if (!built) {
            const DocClipPtr first = buildProject();
            ASSERT_TRUE(first);
            // The crop page in crop mode: the picture with its selection under the settings.
            doc->setClipProperty(first->uuid(), PropertyKeys::FrameScaleStrategy, int(Enums::Crop), Enums::DontMerge);
            built = true;
        }
        settleLayouts();
        EXPECT_LE(w->minimumSizeHint().height(), available.height()) << "the window cannot be as low as the screen";
        EXPECT_LE(w->minimumSizeHint().width(), available.width()) << "the window cannot be as narrow as the screen";
        EXPECT_TRUE(available.contains(w->frameGeometry()));
        EXPECT_GE(apptest::MainWindowParts(w).exportButton()->width(),
                  apptest::MainWindowParts(w).exportButton()->sizeHint().width())
            << "the export text is cut";
        ClipPropertiesWidget *panel = apptest::MainWindowParts(w).clipProperties();
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            w->setPage(row.page);
            settleLayouts();
            ASSERT_EQ(w->currentPage(), row.page);
            EXPECT_TRUE(available.contains(w->frameGeometry())) << "the page widened the window past the screen";
            const QStringList cut = cutOff(w, w);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            QWidget *page = row.page & UiEnums::Prop_Mask ? panel->page(row.page)
                                                          : apptest::MainWindowParts(w).stack()->currentWidget();
            ASSERT_NE(page, nullptr);
            // The lists of the property pages, which share their page with other editors.
            for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>()) {
                if (!view->isVisibleTo(w) || !(row.page & UiEnums::Prop_Mask))
                    continue;
                const ListRows shown = rowsOf(view);
                EXPECT_GE(shown.shown, qMin(2, shown.total))
                    << describe(view).toStdString() << " shows " << shown.shown << " whole rows of " << shown.total
                    << " in " << view->viewport()->height() << " pixels";
            }
            if (row.page & UiEnums::Prop_Mask) {
                EXPECT_EQ(lastControlOutOfReach(panel, page).toStdString(), std::string());
            }
            if (row.page == UiEnums::Prop_Crop) {
                auto *editor = page->findChild<CropEditor *>();
                ASSERT_TRUE(editor && editor->isVisibleTo(w)) << "no crop picture on the crop page";
                // The editor takes the room below the settings row: at least half of it.
                QScrollArea *area = panel->findChild<QScrollArea *>();
                const int top = editor->mapTo(area->viewport(), QPoint(0, 0)).y();
                const int room = qMax(area->viewport()->height(), area->widget()->height()) - top;
                EXPECT_GE(2 * editor->height(), room) << "the crop area is " << editor->height() << " of " << room;
                // The picture fills the area's width or height, or shows at its own size (never enlarged).
                const QRectF picture = editor->workingRect();
                const QRect contents = editor->contentsRect();
                const bool fills =
                    picture.width() >= 0.95 * contents.width() || picture.height() >= 0.95 * contents.height();
                const bool ownSize = picture.size().toSize() == QSize(320, 180);
                EXPECT_TRUE(fills || ownSize) << "the picture is " << picture.width() << "x" << picture.height()
                                              << " in " << contents.width() << "x" << contents.height();
                EXPECT_GE(2 * picture.width() * picture.height(),
                          qMin(contents.width() * contents.height(), 2 * 320 * 180))
                    << "the picture is " << picture.width() << "x" << picture.height() << " in " << contents.width()
                    << "x" << contents.height() << ", the editor at " << editor->x() << "," << editor->y() << " "
                    << editor->width() << "x" << editor->height();
            }
        }
        w->backToLibrary();
        settleLayouts();
    }
}

// The popups of the scene toolbar and the storyboard's transitions: each lies
// inside the screen's available area, beside its button (never over it), shrinking and scrolling
// where the screen is too low for all of it.
TEST_F(MainWindowFit, EveryToolbarPopupStaysOnTheScreenBesideItsButton)
{
    bool built = false;
    for (const QSize device : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(device.width());
        MainWindow *w = showOnScreen(device);
        if (!built) {
            const DocClipPtr first = buildProject();
            ASSERT_TRUE(first);
            doc->setClipProperty(first->uuid(), PropertyKeys::FrameScaleStrategy, int(Enums::Crop), Enums::DontMerge);
            built = true;
        }
        settleLayouts();
        const auto check = [&](const char *name, CButton *button, CWindowMenu *popup) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(button && button->isVisibleTo(w)) << "no button";
            button->click();
            settleLayouts();
            ASSERT_TRUE(popup->isVisible()) << "the popup did not open";
            const QStringList faults = popupFaults(popup, button, available);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            popup->hide();
            settleLayouts();
        };
        // A photo scene has the duration and the motion.
        w->setCurrentClip(doc->clip(scenes().last()));
        settleLayouts();
        check("duration", apptest::MainWindowParts(w).durationButton(), DurationPopup::instance());
        check("motion", apptest::MainWindowParts(w).motionButton(), MotionPopup::instance());
        SimpleTimelineTransitionButton *edge = nullptr;
        for (auto *button : apptest::MainWindowParts(w).timeline()->findChildren<SimpleTimelineTransitionButton *>()) {
            if (button->isVisibleTo(w) && !edge)
                edge = button;
        }
        check("transition", edge, TransitionPopup::instance());
        w->setCurrentClip(sound());
        settleLayouts();
        check("leading silence", apptest::MainWindowParts(w).audioSilenceButton(), AudioSilencePopup::instance());
        w->backToLibrary();
        settleLayouts();
    }
}

// The scene toolbar's buttons at 911 pixels: those without room give up their texts for their icons,
// the texts becoming tooltips; every button shows whole, none over another, inside the toolbar; a wide
// window gives every text back.
TEST_F(MainWindowFit, TheSceneToolbarsButtonsShowTheirIconsWhenTheirTextsHaveNoRoom)
{
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, kSmallScreenHeight));
    ASSERT_TRUE(buildProject());
    QWidget *toolbar = partsOf(w).timelinePage()->toolbar();
    auto shownButtons = [&] {
        QList<CButton *> shown;
        for (CButton *button : toolbar->findChildren<CButton *>()) {
            if (button->isVisibleTo(w))
                shown << button;
        }
        return shown;
    };
    // The texts as a wide window shows them.
    w->resize(1920, kSmallScreenHeight);
    QCoreApplication::processEvents();
    QMap<CButton *, QString> fullTexts;
    for (CButton *button : shownButtons())
        fullTexts.insert(button, button->text());
    const QStringList wide = fullTexts.values();
    for (const char *text : {"Свойства сцены", "Обрезать", "Кадрировать", "Фильтры", "Разделить", "Очистить таймлайн"})
        ASSERT_TRUE(wide.contains(QString::fromUtf8(text)))
            << text << " not in " << wide.join(QLatin1Char(',')).toStdString();
    for (const int width : {kSmallScreenWidth, 1920, kSmallScreenWidth}) {
        SCOPED_TRACE(width);
        w->resize(width, kSmallScreenHeight);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->width(), width);
        int iconsOnly = 0;
        const QList<CButton *> shown = shownButtons();
        for (CButton *button : shown) {
            const QString full = fullTexts.value(button);
            SCOPED_TRACE(full.toStdString());
            if (full.isEmpty())
                continue;
            if (button->text().isEmpty()) {
                ++iconsOnly;
                EXPECT_EQ(button->toolTip(), full) << "the text given up shows as the tooltip";
            } else {
                EXPECT_EQ(button->text(), full) << "never a shortened text";
            }
            EXPECT_GE(button->width(), button->sizeHint().width()) << "the button is cut";
            EXPECT_GT(pixelsOffGround(button), 20) << "the button shows its icon";
            const QRect place(button->mapTo(toolbar, QPoint()), button->size());
            EXPECT_TRUE(toolbar->rect().contains(place)) << "the button sticks out of the toolbar";
            for (CButton *other : shown) {
                if (other != button) {
                    EXPECT_FALSE(place.intersects(QRect(other->mapTo(toolbar, QPoint()), other->size())))
                        << "over " << fullTexts.value(other).toStdString();
                }
            }
        }
        if (width == kSmallScreenWidth) {
            EXPECT_GT(iconsOnly, 0) << "every text fits 911 pixels: the case shows nothing";
        } else {
            EXPECT_EQ(iconsOnly, 0) << "a wide window gives every text back";
        }
    }
}

// The export dialog over the main window on a laptop's and a desktop's screen, at the pixel ratio of
// the run: it lies inside the screen's available area (its options scroll where the screen is lower
// than they are), Export and Cancel show whole with their full texts, and no control is cut, also
// with the watermark's settings shown.
TEST_F(MainWindowFit, TheExportDialogFitsTheScreenWithItsButtonsInReach)
{
    for (const QSize device : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(device.width());
        MainWindow *w = showOnScreen(device);
        for (const bool watermark : {false, true}) {
            SCOPED_TRACE(watermark ? "with a watermark" : "without a watermark");
            ExportDialog dialog(QStringLiteral("Проект"), w, ui.get());
            if (watermark)
                dialog.watermarkSelector()->setFilePath(WindowMedia::instance().path(QStringLiteral("photo.png")));
            dialog.showDialog(CWindow::CenteredOnParent);
            settleLayouts();
            ASSERT_TRUE(dialog.isVisible());
            ASSERT_EQ(dialog.watermarkSettings()->isVisibleTo(&dialog), watermark);
            const QRect shown = dialog.frameGeometry();
            EXPECT_TRUE(available.contains(shown))
                << "at (" << shown.x() << ", " << shown.y() << ") " << shown.width() << "x" << shown.height()
                << " on a screen of " << available.width() << "x" << available.height();
            const QStringList cut = cutOff(&dialog, &dialog);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
            for (const int index : {int(ExportDialog::CancelButton), int(ExportDialog::ActionButton)}) {
                CButton *button = dialog.dialogButton(index);
                SCOPED_TRACE(button->text().toStdString());
                ASSERT_TRUE(button->isVisibleTo(&dialog));
                const QRect place(button->mapTo(&dialog, QPoint()), button->size());
                EXPECT_TRUE(dialog.rect().contains(place)) << "the button is out of the dialog";
                EXPECT_GE(button->width(), button->sizeHint().width()) << "the button's text is cut";
            }
            // The lowest row of the options comes into view.
            QWidget *lowest = dialog.durationCombo();
            QScrollArea *area = nullptr;
            for (QWidget *parent = lowest->parentWidget(); parent && !area; parent = parent->parentWidget())
                area = qobject_cast<QScrollArea *>(parent);
            if (area) {
                area->ensureWidgetVisible(lowest, 0, 0);
                QCoreApplication::processEvents();
            }
            const QRect row(lowest->mapTo(&dialog, QPoint()), lowest->size());
            const QRect view =
                area ? QRect(area->viewport()->mapTo(&dialog, QPoint()), area->viewport()->size()) : dialog.rect();
            EXPECT_TRUE(view.contains(row)) << "the length row is out of reach";
            dialog.close();
            settleLayouts();
        }
    }
}
