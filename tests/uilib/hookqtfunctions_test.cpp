/*
 * Calls Qt through four functions that this process has replaced, to see what callers get: setting
 * a label's text, setting a document's default text option, reading a window's geometry and
 * finding the widget at a point. The replacements must be in place before the first test runs.
 * Cases that need a scaled screen or have to remove the hooks run in death-test children, which
 * report on stderr and exit with 0, so the parent process stays patched. The overlay cases need
 * the xcb platform and skip elsewhere.
 */
#include "uilib/hooks/hookengine.h"
#include "uilib/hooks/qtfunctionhooks.h"
#include "uilib/hooks/textoptionregistry.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qplatformwindow.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The four Qt functions as the application object leaves them: replaced in this process.

extern "C" {
__attribute__((visibility("hidden"))) long kvhook_qt_undecodable(long);
}
// 0x06 is not a valid opcode in 64-bit mode, so an instruction decoder must give up on the first
// byte. The function is never called here; the tests use its address and read that byte.
asm(".text\n .p2align 4, 0xcc\n .globl kvhook_qt_undecodable\n .hidden kvhook_qt_undecodable\n"
    "kvhook_qt_undecodable:\n .byte 0x06\n ret\n .p2align 4, 0xcc\n");

namespace {

// The smallest label the setText replacement serves: the library's text label is found by its
// class name and announces textChanged().
class CWidgetText : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    // Nothing in this class emits the signal, so what a spy counts comes from the setText
    // replacement.
    void textChanged();
};

// Picks a mode that neither the label (WordWrap) nor the tests (NoWrap, WordWrap) ask for, so
// reading WrapAnywhere back proves that the callback ran.
class WrapAnywhere : public Glob::ITextOptionCallback
{
public:
    void adjustTextOption(QTextOption &option) override { option.setWrapMode(QTextOption::WrapAnywhere); }
};

// Takes the mangled symbol name and looks at the first byte of the function: 0xE9 is the x86 near
// jump that a patched entry starts with. A name that is not found also gives false.
bool isPatched(const char *mangledName)
{
    const auto *entry = static_cast<const unsigned char *>(dlsym(RTLD_DEFAULT, mangledName));
    return entry && entry[0] == 0xE9;
}

// Searches recursively because the document need not be a direct child of the label. Gives null as
// long as the label has not made one.
QTextDocument *innerDocument(QLabel &label)
{
    return label.findChild<QTextDocument *>(QString(), Qt::FindChildrenRecursively);
}

// A label whose text needs its inner text document.
void makeRichWrappingLabel(QLabel &label)
{
    label.setTextFormat(Qt::RichText);
    label.setText(QStringLiteral("<b>Rich</b> text that wraps"));
    label.setWordWrap(true);
    // Asking for a height makes the label lay its document out, which is when it sets the default
    // text option; the label need not be shown for that.
    label.heightForWidth(40);
}

} // namespace

TEST(HookQtFunctions, TheApplicationReplacedAllFour)
{
    EXPECT_TRUE(*hookEngineReady());
    EXPECT_TRUE(isPatched("_ZN6QLabel7setTextERK7QString"));
    EXPECT_TRUE(isPatched("_ZN13QTextDocument20setDefaultTextOptionERK11QTextOption"));
    EXPECT_TRUE(isPatched("_ZNK7QWindow8geometryEv"));
    EXPECT_TRUE(isPatched("_ZN12QApplication8widgetAtERK6QPoint"));
    EXPECT_TRUE(widgetAtHookInstalled());
}

TEST(HookQtFunctions, TextLabelAnnouncesEachRealTextChangeOnce)
{
    CWidgetText label;
    QString textWhenAnnounced;
    // The text is copied at the moment of the signal, so announcing before the new text is stored
    // would leave the old text here.
    QObject::connect(&label, &CWidgetText::textChanged, &label, [&] { textWhenAnnounced = label.text(); });
    QSignalSpy spy(&label, &CWidgetText::textChanged);
    label.setText(QStringLiteral("first"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(textWhenAnnounced, QStringLiteral("first"));
    label.setText(QStringLiteral("first"));
    EXPECT_EQ(spy.count(), 1) << "the same text again is no change";
    label.setText(QStringLiteral("second"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(textWhenAnnounced, QStringLiteral("second"));

    QLabel plain;
    plain.setText(QStringLiteral("any")); // other labels only take the text
    EXPECT_EQ(plain.text(), QStringLiteral("any"));
}

TEST(HookQtFunctions, RegisteredLabelDocumentAlwaysWrapsAnywhere)
{
    WrapAnywhere callback;
    auto label = std::make_unique<QLabel>();
    // Registered before the text is set, so the callback is already known when the label first
    // sets its document's option.
    registerTextOptionCallback(label.get(), &callback);
    makeRichWrappingLabel(*label);
    QTextDocument *document = innerDocument(*label);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere) << "as Qt's label code set it";
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // NoWrap goes in and WrapAnywhere comes out: a direct call on the document passes through the
    // callback just as the label's own calls do.
    document->setDefaultTextOption(option);
    EXPECT_EQ(document->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);

    // Other documents keep what they are given, while the label lives and after it is gone.
    QTextDocument other;
    other.setDefaultTextOption(option);
    EXPECT_EQ(other.defaultTextOption().wrapMode(), QTextOption::NoWrap);
    // The label goes while its callback is still registered; setting options on another document
    // afterwards must neither reach the callback nor trip over the dead label.
    label.reset();
    option.setWrapMode(QTextOption::WordWrap);
    other.setDefaultTextOption(option);
    EXPECT_EQ(other.defaultTextOption().wrapMode(), QTextOption::WordWrap);

    // Unregistered, a label wraps as Qt decides.
    QLabel unregistered;
    registerTextOptionCallback(&unregistered, &callback);
    unregisterTextOptionCallback(&unregistered);
    makeRichWrappingLabel(unregistered);
    ASSERT_NE(innerDocument(unregistered), nullptr);
    EXPECT_EQ(innerDocument(unregistered)->defaultTextOption().wrapMode(), QTextOption::WordWrap);
}

// Without create() the window has no platform window to ask, so the rectangle stored by
// setGeometry has to come back.
TEST(HookQtFunctions, WindowWithoutPlatformWindowKeepsItsGeometry)
{
    QWindow window;
    window.setGeometry(QRect(10, 20, 300, 200));
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
}

namespace {

// At a factor of 1.5 the native 300, 150, 901, 601 become 200, 100, 600.67 and 400.67, expected as
// 601 and 401. The odd sizes are there for the rounding: cutting off would give 600 and 400.
void exitAfterReadingScaledGeometry()
{
    QWindow window;
    window.create();
    // Goes to the platform window directly, which counts in native pixels; QWindow::setGeometry
    // would scale the rectangle first.
    window.handle()->setGeometry(QRect(300, 150, 901, 601));
    const QRect geometry = window.geometry();
    std::fprintf(stderr, "geometry %d %d %d %d\n", geometry.x(), geometry.y(), geometry.width(), geometry.height());
    std::exit(0);
}

// Removes the hooks for the whole process, so it may run just in a death-test child; in the parent
// the tests after it would find Qt unpatched.
void exitAfterUsingQtUnhooked()
{
    // Every hook gone, as when none could be installed: Qt's own functions run and nothing breaks.
    const bool removed = hookUninitialize() == HookOk && !isPatched("_ZN6QLabel7setTextERK7QString");
    CWidgetText label;
    QSignalSpy spy(&label, &CWidgetText::textChanged);
    label.setText(QStringLiteral("text"));
    WrapAnywhere callback;
    QLabel wrapping;
    // Registering still works without hooks, but no replaced function consults the callback, so
    // the label's WordWrap stays.
    registerTextOptionCallback(&wrapping, &callback);
    makeRichWrappingLabel(wrapping);
    const QTextDocument *document = innerDocument(wrapping);
    const bool qtWraps = document && document->defaultTextOption().wrapMode() == QTextOption::WordWrap;
    std::fprintf(stderr, "removed %d, announced %d, qt wraps %d, text %s\n", int(removed), int(spy.count()),
                 int(qtWraps), qPrintable(label.text()));
    std::exit(0);
}

} // namespace

// In a child process on a screen scaled by 150 %: the native rectangle is divided by the factor.
TEST(HookQtFunctionsDeathTest, ScaledWindowGeometryComesFromNativePixels)
{
    // The threadsafe style starts the test program anew for the child, so Qt reads the scale
    // factor at start-up. The variable must therefore be set before EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray previous = qgetenv("QT_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", "1.5");
    EXPECT_EXIT(exitAfterReadingScaledGeometry(), ::testing::ExitedWithCode(0), "geometry 200 100 601 401");
    // A null value means the variable was not set, so it is removed again instead of being left
    // behind empty.
    if (previous.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", previous);
}

TEST(HookQtFunctionsDeathTest, WithoutTheHooksQtBehavesAsItsOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitAfterUsingQtUnhooked(), ::testing::ExitedWithCode(0),
                "removed 1, announced 0, qt wraps 1, text text");
}

TEST(HookQtFunctions, FailedInstallationLeavesTheFunctionAlone)
{
    void *target = reinterpret_cast<void *>(&kvhook_qt_undecodable);
    void *replacement = reinterpret_cast<void *>(&widgetAtHook);
    EXPECT_EQ(installHook(hookEngineReady(), target, replacement), nullptr) << "its prologue does not decode";
    EXPECT_EQ(static_cast<const unsigned char *>(target)[0], 0x06);
    // The failed attempt must leave no record of the target behind, so there is nothing to enable.
    EXPECT_EQ(hookEnable(target), HookNotCreated);
    const bool notReady = false;
    EXPECT_EQ(installHook(&notReady, target, replacement), nullptr);
    EXPECT_EQ(installHook(nullptr, target, replacement), nullptr);

    // Another Qt than the one the replacements were built for is not patched.
    EXPECT_TRUE(qtVersionsMatch(qVersion(), QT_VERSION_STR));
    EXPECT_FALSE(qtVersionsMatch("5.15.2", "5.15.8"));
    // The whole string counts: "5.15.8" is a prefix of "5.15.80" and still another version.
    EXPECT_FALSE(qtVersionsMatch("5.15.8", "5.15.80"));
    EXPECT_FALSE(qtVersionsMatch(nullptr, "5.15.8"));
}

// Needs a real X server: the offscreen platform finds windows by rectangle and ignores their
// shape. scripts/test.sh runs these under xvfb-run; elsewhere they skip.
class HookWidgetAtOnX11 : public ::testing::Test
{
protected:
    // Stacks a mouse-transparent overlay exactly over the main window. The point (120, 80) used
    // below lies inside the button, which spans 100 to 179 across and 60 to 99 down. The X server
    // maps windows asynchronously, hence the waits before the stacking is checked.
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        m_main = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        m_main->setGeometry(0, 0, 320, 180);
        m_button = new QPushButton(QStringLiteral("under"), m_main.get());
        m_button->setGeometry(100, 60, 80, 40);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));

        m_overlay = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_overlay->setGeometry(0, 0, 320, 180);
        m_overlay->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_overlay.get()));
        m_overlay->raise();
        // The overlay really is on top where the button is.
        ASSERT_EQ(QApplication::topLevelAt(QPoint(120, 80)), m_overlay.get());
    }

    std::unique_ptr<QWidget> m_main;
    // Owned by m_main as its child, so it is not deleted separately.
    QPushButton *m_button = nullptr;
    std::unique_ptr<QWidget> m_overlay;
};

TEST_F(HookWidgetAtOnX11, LooksThroughAMouseTransparentOverlay)
{
    ASSERT_TRUE(widgetAtHookInstalled());
    EXPECT_EQ(QApplication::widgetAt(QPoint(120, 80)), m_button);
    EXPECT_EQ(QApplication::widgetAt(QPoint(10, 10)), m_main.get());
    EXPECT_TRUE(m_overlay->windowHandle()->mask().isEmpty()) << "a window without a shape keeps none";
    // Just widgetAt looks through the overlay; topLevelAt still names the window that is really on
    // top.
    EXPECT_EQ(QApplication::topLevelAt(QPoint(120, 80)), m_overlay.get());
}

// The shape lacks its top left 20 by 20 corner but still covers (120, 80), so the overlay is in
// the way there and its mask must come back unchanged after the lookup.
TEST_F(HookWidgetAtOnX11, OverlayShapeIsTheSameAfterwards)
{
    const QRegion shape = QRegion(0, 0, 320, 180).subtracted(QRegion(0, 0, 20, 20));
    m_overlay->windowHandle()->setMask(shape);
    EXPECT_EQ(QApplication::widgetAt(QPoint(120, 80)), m_button);
    EXPECT_EQ(m_overlay->windowHandle()->mask(), shape);
}

// With the attribute off the overlay takes part again: its child covers 110 to 129 by 70 to 89 and
// so holds (120, 80), while (10, 10) meets the bare overlay.
TEST_F(HookWidgetAtOnX11, OrdinaryWindowAnswersWithItsChild)
{
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *child = new QWidget(m_overlay.get());
    child->setGeometry(110, 70, 20, 20);
    child->show();
    EXPECT_EQ(QApplication::widgetAt(QPoint(120, 80)), child);
    EXPECT_EQ(QApplication::widgetAt(QPoint(10, 10)), m_overlay.get());
}

#include "hookqtfunctions_test.moc"
