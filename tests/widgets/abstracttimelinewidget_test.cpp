// The timeline page as the main window sees it: made through the factory the timeline layer
// registers, absent when asked for none, and following the current document.

#include "document/document.h"
#include "tests/widgets/themetesting.h"
#include "widgets/abstracttimelinewidget.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

using namespace themetest;

namespace timelinepagetest {

namespace {

// The smallest concrete page: remembers what reached it.
class StubTimeline : public AbstractTimelineWidget
{
public:
    StubTimeline(int styleType, QWidget *parent)
        : AbstractTimelineWidget(styleType, 255, 0, parent, true)
    {
    }
    void retranslate() override {}
    void placeOnTimeline(const QMimeData *, int) override {}

    Document *followed = nullptr;

protected:
    void onDocumentChanged(Document *document) override { followed = document; }
};

class TimelinePage : public ThemeTest
{
protected:
    void TearDown() override
    {
        AbstractTimelineWidget::setFactory({});
        ThemeTest::TearDown();
    }
};

} // namespace

TEST_F(TimelinePage, CreateMakesThePageThroughTheRegisteredFactoryUnlessNoneIsAskedFor)
{
    QWidget mainWindow;
    EXPECT_EQ(AbstractTimelineWidget::create(1032, false, &mainWindow), nullptr); // nothing registered

    int made = 0;
    AbstractTimelineWidget::setFactory([&made](int styleType, QWidget *parent) {
        ++made;
        return new StubTimeline(styleType, parent);
    });
    EXPECT_EQ(AbstractTimelineWidget::create(1032, true, &mainWindow), nullptr);
    EXPECT_EQ(made, 0);

    AbstractTimelineWidget *page = AbstractTimelineWidget::create(1032, false, &mainWindow);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(page->parentWidget(), &mainWindow);
    EXPECT_EQ(page->styleType(), 1032);
    EXPECT_NE(page->toolbar(), nullptr);
}

TEST_F(TimelinePage, ThePageFollowsTheDocumentItIsBoundTo)
{
    StubTimeline page(1032, nullptr);
    Document document;
    page.rebind(&document);
    EXPECT_EQ(page.followed, &document);
    EXPECT_EQ(page.document(), &document);
    // The base's hooks accept every call and change nothing.
    page.selectClip(DocClipPtr());
    page.changeClipProperty(QStringLiteral("{0}"), QStringLiteral("name"), QVariant());
    page.onCurrentPageChanged(UiEnums::MediaLibrary);
    page.setLibraryEmpty(true);
    EXPECT_EQ(page.followed, &document);
}

} // namespace timelinepagetest
