// Installing the editor's theme: every live styled object takes its look once, oldest first; choosing
// it again changes nothing; the families it names resolve to the fonts the editor ships with; and a
// title-bar button that grows with its text leaves its title bar a usable width.
#include "tests/widgets/themetesting.h"

#include "titles/fontsubstitutes.h"
#include "uilib/style/cdrawable.h"
#include "uilib/style/cstyle.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/cwindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <vector>

using namespace themetest;

namespace {

// A styled object that writes down when it is styled.
class StyleRecorder : public CDrawable
{
public:
    explicit StyleRecorder(std::vector<const StyleRecorder *> &log)
        : CDrawable(0)
        , m_log(log)
    {
    }
    void applyStyle() override { m_log.push_back(this); }

private:
    std::vector<const StyleRecorder *> &m_log;
};

} // namespace

TEST(ThemeSwitch, InstallingRestylesEveryLiveObjectOnceOldestFirst)
{
    std::vector<const StyleRecorder *> log;
    StyleRecorder first(log);
    CButton confirm(1000, QString());
    StyleRecorder second(log);
    StyleRecorder third(log);
    // Before: the library's light look.
    EXPECT_NE(confirm.backgroundColors().normal(), hex("#00B56D"));

    QObject owner;
    KvStyle *theme = ThemeInstaller::install(&owner);
    ASSERT_EQ(Cpalette::current(), theme);
    EXPECT_EQ(log, (std::vector<const StyleRecorder *>{&first, &second, &third}));
    // The button made under the library's look now shows the running theme's confirm colour.
    confirm.resize(100, 32);
    EXPECT_TRUE(nearColor(pixelAt(picture(confirm, Qt::black), 50, 3), hex("#00B56D")));
    // The application's font: the UI family at the theme's pixel size (metric 35), normal weight.
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
    EXPECT_EQ(QApplication::font().weight(), 50);

    // Choosing the current theme again styles nothing.
    log.clear();
    EXPECT_TRUE(CStyle::instance()->setCurrentStyle(QStringLiteral("KvStyle")));
    EXPECT_TRUE(log.empty());
    // The plain dark theme is never registered, so it cannot be chosen.
    EXPECT_FALSE(CStyle::instance()->setCurrentStyle(QStringLiteral("__Style")));
    EXPECT_EQ(Cpalette::current(), theme);
    EXPECT_TRUE(log.empty());
}

TEST(ThemeSwitch, ObjectsMadeAfterwardsAreStyledByTheirOwnConstructor)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    std::vector<const StyleRecorder *> log;
    StyleRecorder late(log);
    EXPECT_TRUE(log.empty());
    CButton confirm(1000, QString());
    EXPECT_EQ(confirm.backgroundColors().normal(), hex("#00B56D"));
}

// The user interface's "Tahoma" is Wine's Tahoma-compatible font, and the titles draw the same one;
// the splash's semibold face and the time-code face are free fonts from Debian.
TEST(ThemeSwitch, TheThemesFamiliesResolveToTheFontsTheEditorUses)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    const QFont ui = CUiFont::font(14);
    EXPECT_EQ(QFontInfo(ui).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QRawFont::fromFont(ui).familyName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(FontSubstitutes::freeFamily(QStringLiteral("Tahoma")), QStringLiteral("Tahoma"));
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), QStringLiteral("Tahoma"));

    QFont splash(QStringLiteral("Segoe UI Semibold"));
    splash.setPixelSize(20);
    const QRawFont splashFace = QRawFont::fromFont(splash);
    EXPECT_EQ(QFontInfo(splash).family(), QStringLiteral("Open Sans Semibold"));
    EXPECT_TRUE(splashFace.familyName().startsWith(QStringLiteral("Open Sans"), Qt::CaseInsensitive))
        << splashFace.familyName().toStdString();
    EXPECT_EQ(splashFace.styleName(), QStringLiteral("Semibold"));

    QFont timecode(QStringLiteral("Segoe UI Mono"));
    timecode.setPixelSize(20);
    EXPECT_EQ(QFontInfo(timecode).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(QFontInfo(timecode).fixedPitch());
}

// A settings or about button in the main window's title bar: as wide as its text, and the title bar
// that holds it keeps a minimum width a screen can show.
TEST(ThemeSwitch, ATitleBarButtonGrowingWithItsTextLeavesTheBarAUsableWidth)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    CWindow window(CWindow::TitleBar | CWindow::MinimizeButton | CWindow::MaximizeButton);
    auto *settings = new CButton(1015, QString());
    settings->setText(QStringLiteral("Настройки"));
    window.titleBar()->rightLayout()->addWidget(settings);
    settings->applyStyle();

    EXPECT_EQ(settings->minimumWidth(), 0);
    EXPECT_EQ(settings->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(settings->width(), settings->sizeHint().width());
    EXPECT_LT(window.titleBar()->minimumSizeHint().width(), 1000);
    EXPECT_LT(window.minimumSizeHint().width(), 1000);

    window.resize(800, 300);
    window.layout()->activate();
    EXPECT_GE(settings->width(), settings->sizeHint().width());
    EXPECT_LT(settings->width(), 800);
}
