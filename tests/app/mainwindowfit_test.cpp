// The main window on small screens: on a 1366 x 768 screen at 150 % (911 x 512 logical pixels) every
// page fits the window without cutting a control off, the player's picture gives up height before the
// storyboard, what is taller than its room scrolls to its last control, and no page widens the window
// behind the user's back. The suite runs at device pixel ratio 1 and again at 1.5 (tests/CMakeLists.txt).
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "pages/player.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "properties/clippropertieswidget.h"
#include "tests/app/mainwindowtesting.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelineeditor.h"
#include "timeline/simpletimelinewidget.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cstack.h"
#include "widgets/pagetoolbar.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/titlebar.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>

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
    return QStringLiteral("%1 at %2..%3 below a view of height %4")
        .arg(describe(lowest))
        .arg(inViewport.top())
        .arg(inViewport.bottom())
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

} // namespace

// Over the real storyboard, whose rows of tiles set the lower part's height.
class MainWindowFit : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SimpleTimelineWidget::registerFactory();
    }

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
        QCoreApplication::processEvents();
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

// A lower window takes its height from the player's picture; the storyboard keeps its rows.
TEST_F(MainWindowFit, ThePlayersPictureGivesUpHeightBeforeTheStoryboard)
{
    // 1920 x 1080 at 150 %, then lower down to 1366 x 768 at 150 %.
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, 720));
    ASSERT_TRUE(buildProject());
    QWidget *picture = w->player()->renderContainer()->videoRender();
    const int storyboard = partsOf(w).timelinePage()->height();
    const int tallPicture = picture->height();
    ASSERT_GT(tallPicture, 0);
    for (int height : {640, 580, kSmallScreenHeight}) {
        SCOPED_TRACE(height);
        w->resize(kSmallScreenWidth, height);
        QCoreApplication::processEvents();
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
