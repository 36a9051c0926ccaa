// Context-menu theming and the proxy style over the application style.
#include "uilib/style/cmenudraw.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cproxystyle.h"
#include "uilib/style/cstyle.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <gtest/gtest.h>

namespace {

// Counts what reaches the style under the proxy.
class CountingStyle : public QProxyStyle
{
public:
    // The base style is named outright, so the count does not depend on the style the application
    // has at the time. QProxyStyle takes ownership of it.
    CountingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        ++*drawn;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // Shared, so that a test can keep the counter while the style itself belongs to the proxy
    // above it. The pointer also lets the const drawPrimitive count.
    std::shared_ptr<int> drawn = std::make_shared<int>(0);
};

} // namespace

TEST(MenuDraw, MenuChildLosesNativeShadowAtOnceAndGetsTheSheetOnTheNextTurn)
{
    QLineEdit edit;
    new CMenuDraw(&edit, 41);
    auto *menu = new QMenu(&edit);
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    // Qt tells a parent of a new child while the child's QWidget constructor is still running,
    // when it cannot yet be recognised as a QMenu. The flag suits any widget and is there at once;
    // the sheet has to wait for the event loop.
    EXPECT_TRUE(menu->styleSheet().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->styleSheet().isEmpty());
    EXPECT_EQ(menu->styleSheet(), Cpalette::current()->styleSheet(41));
}

TEST(MenuDraw, PlainChildGetsNoSheetAndAChildGoneBeforeTheTurnIsIgnored)
{
    QWidget host;
    new CMenuDraw(&host, 41);
    auto *plain = new QWidget(&host);
    // The menu is gone before its deferred turn comes. The processEvents call below would touch
    // freed memory if the pending work held a bare pointer.
    delete new QMenu(&host);
    QCoreApplication::processEvents();
    // The flag is set before the child's type is known, so a plain widget carries it too; only the
    // sheet is reserved for menus.
    EXPECT_TRUE(plain->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(plain->styleSheet().isEmpty());
}

TEST(ProxyStyle, RegistryInstallsItOverTheApplicationStyle)
{
    // Called for its effect: creating the registry replaces the application's style, which is
    // shared by the whole process.
    CStyle::instance();
    EXPECT_NE(dynamic_cast<CProxyStyle *>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000);
}

TEST(ProxyStyle, MetricAndHintsComeFromThePalette)
{
    CProxyStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    // The expectation is read from the palette, so a changed theme value does not break the test.
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SubMenuOverlap), Cpalette::current()->metric(10));
    const struct
    {
        QStyle::StyleHint hint;
        int expected;
    } cases[] = {
        {QStyle::SH_EtchDisabledText, 0},
        {QStyle::SH_DitherDisabledText, 0},
        {QStyle::SH_MenuBar_AltKeyNavigation, 0},
        {QStyle::SH_ToolTip_WakeUpDelay, 1000},
        {QStyle::SH_LineEdit_PasswordMaskDelay, Cpalette::current()->metric(28)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(style.styleHint(c.hint), c.expected) << c.hint;
}

TEST(ProxyStyle, FocusRectOfALibraryButtonIsLeftOutAndAPlainButtonsIsDrawn)
{
    auto *counting = new CountingStyle;
    // The counter is taken before the proxy gets the style, since from then on the proxy decides
    // how long the style lives.
    const std::shared_ptr<int> drawn = counting->drawn;
    CProxyStyle style(counting);
    CButton libraryButton(-1, nullptr, true);
    QPushButton plainButton;
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 30, 14);

    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &libraryButton);
    EXPECT_EQ(*drawn, 0);
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &plainButton);
    EXPECT_EQ(*drawn, 1);
    // A line-edit panel inside a library panel is the panel's to paint.
    QLineEdit editInPanel(&libraryButton);
    // The line edit is a plain Qt widget, so only its parent can tell the proxy to leave the panel
    // out. The count staying at 1 shows that the call never reached the base style.
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &editInPanel);
    EXPECT_EQ(*drawn, 1);
}
