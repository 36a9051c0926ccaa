// The main window on small screens: on a 1366 x 768 screen at 150 % (911 logical pixels across)
// every page fits the window's width without cutting a control off, a page taller than its room
// scrolls to its last control, and no page widens the window behind the user's back. The suite runs
// at device pixel ratio 1 and again at 1.5 (tests/CMakeLists.txt).
#include "pages/player.h"
#include "properties/clippropertieswidget.h"
#include "tests/app/mainwindowtesting.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cstack.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/titlebar.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

using apptest::MainWindowTest;

namespace {

// 1366 device pixels at a pixel ratio of 1.5, as the window system rounds them.
constexpr int kSmallScreenWidth = 911;

QString describe(QWidget *widget)
{
    const QString name = widget->objectName().isEmpty() ? QString() : QLatin1Char(' ') + widget->objectName();
    return QLatin1String(widget->metaObject()->className()) + name;
}

// Whether the widget lies in content that scrolls sideways on purpose (a list that pans).
bool scrollsSideways(QWidget *widget, QWidget *window)
{
    for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent)) {
            if (area->horizontalScrollBar()->maximum() > 0)
                return true;
        }
    }
    return false;
}

// The shown widgets under the root that stick out of their parent at its left or right edge (the
// parent cuts them) or out of the window, as the user would miss them.
QStringList cutAtTheSides(QWidget *root, QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->isWindow() || !widget->isVisibleTo(window) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (scrollsSideways(widget, window))
            continue;
        const QWidget *parent = widget->parentWidget();
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (widget->x() < 0 || widget->geometry().right() >= parent->width() + 1 || inWindow.left() < 0 ||
            inWindow.right() >= window->width())
            cut << QStringLiteral("%1 at %2..%3 in %4 of width %5")
                       .arg(describe(widget))
                       .arg(widget->x())
                       .arg(widget->geometry().right())
                       .arg(describe(widget->parentWidget()))
                       .arg(parent->width());
    }
    return cut;
}

// The lowest shown control of the panel's page, brought into view by the panel's scroll bar.
QString lastControlOutOfReach(ClipPropertiesWidget *panel, QWidget *page)
{
    QAbstractScrollArea *area = panel->findChild<QAbstractScrollArea *>();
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
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QRect inViewport(lowest->mapTo(area->viewport(), QPoint(0, 0)), lowest->size());
    if (area->viewport()->rect().contains(inViewport))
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

class MainWindowFit : public MainWindowTest
{
};

TEST_F(MainWindowFit, EveryPageFitsTheWidthOfA1366ScreenAt150Percent)
{
    const QString video = importFile(QStringLiteral("video.mp4"));
    ASSERT_FALSE(video.isEmpty());
    const DocClipPtr scene =
        clipOf(doc->createClip(Enums::VideoClip, doc->mainVideoTrack(true), video, Time(0), Time::fromMsecs(2000)));
    ASSERT_TRUE(scene);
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
    MainWindow *w = showWindow(QSize(kSmallScreenWidth, 512));
    timeline()->pick(scene);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->width(), kSmallScreenWidth) << "the window takes the screen's width";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        w->setPage(row.page);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->currentPage(), row.page);
        EXPECT_EQ(w->width(), kSmallScreenWidth) << "the page needs a wider window";
        EXPECT_LE(w->minimumWidth(), kSmallScreenWidth);
        const QStringList cut = cutAtTheSides(w, w);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        if (row.page & UiEnums::Prop_Mask && row.page != UiEnums::Prop_Trim) {
            ClipPropertiesWidget *panel = w->clipProperties();
            EXPECT_EQ(lastControlOutOfReach(panel, panel->page(row.page)), QString());
        }
        w->backToLibrary();
        QCoreApplication::processEvents();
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
        EXPECT_FALSE(w->stack()->isVisible());
        EXPECT_EQ(w->width(), screen.width()) << "the trim page widened the window";
        w->titlebar()->backButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->currentPage(), UiEnums::MediaLibrary);
        EXPECT_TRUE(w->stack()->isVisible());
        EXPECT_EQ(w->width(), screen.width()) << "the window stays wider after the trim page";
        EXPECT_EQ(widest.widest(), screen.width()) << "the window grew while the stack slid out or back";
    }
}
