// The popups under a real X server (scripts/test.sh runs this suite under xvfb-run): the keyboard
// reaches the box that has the focus through the window system, and a press outside a popup closes it
// as Qt's popup handling does for a user. Skipped on other platforms.
#include "properties/audiosilencepopup.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/durationpopup.h"
#include "properties/durationpopupbutton.h"

#include "tests/properties/popuptesting.h"

#include <QCursor>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

using namespace poptest;

class ToolbarPopupsOnX11 : public PopupTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        PopupTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        // The X server keeps the pointer where the last program left it: over a popup's list it
        // would take the hover, and keys with it. A user's pointer rests away from the popup.
        const QPoint away = mainWindow->screen()->geometry().bottomRight() - QPoint(2, 2);
        QCursor::setPos(away);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == away; }, 5000));
    }

    // Keys as the window system delivers them: to the focus widget of the active popup.
    static void typeOnKeyboard(const QString &text)
    {
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // The X server maps the popup in its own time; keys sent before would find no window there.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        for (const QChar character : text)
            QTest::keyClick(popup->windowHandle(), character.toLatin1());
        settle();
    }

    static void pressOnKeyboard(Qt::Key key)
    {
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QTest::keyClick(popup->windowHandle(), key);
        settle();
    }

    // A left click on the main window far from the popup, through the window system's event path.
    void clickOutside()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        }
        QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // The popup closes through the window system's event path; its end is awaited, not guessed.
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
        settle();
    }
};

TEST_F(ToolbarPopupsOnX11, ADurationTypedAndAnOutsideClickCommitOnce)
{
    auto *button = place(new DurationPopupButton(1017, ":/svg/duration.svg"));
    QSignalSpy spy(button, &DurationPopupButton::changeClipPropertyRequest);
    const DocClipPtr clip = addPhoto(ms(0), ms(3000));
    button->setClip(clip);

    click(button);
    ASSERT_TRUE(DurationPopup::instance()->isVisible());
    clickOutside();
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(spy.count(), 0) << "closed without a choice";

    click(button);
    typeOnKeyboard(QStringLiteral("8"));
    EXPECT_TRUE(DurationPopup::instance()->isVisible());
    clickOutside();
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    const QList<Request> sent = requests(spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].clipUuid, clip->uuid());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 8000 * kTicksPerMsec);
}

TEST_F(ToolbarPopupsOnX11, EscapeOnTheKeyboardSendsNoDuration)
{
    auto *button = place(new DurationPopupButton(1017, ":/svg/duration.svg"));
    QSignalSpy spy(button, &DurationPopupButton::changeClipPropertyRequest);
    button->setClip(addPhoto(ms(0), ms(3000)));
    click(button);
    typeOnKeyboard(QStringLiteral("9"));
    pressOnKeyboard(Qt::Key_Escape);
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ToolbarPopupsOnX11, TheSilenceMinutesTakeTheKeyboardAndEnterEndsTheEdit)
{
    auto *button = place(new AudioSilencePopupButton(1017, QStringLiteral(":/svg/duration.svg")));
    QSignalSpy spy(button, &AudioSilencePopupButton::changeClipPropertyRequest);
    addAudio(silence, ms(0), ms(2000));
    const DocClipPtr clip = addAudio(sound, ms(2000), ms(20000));
    button->setClip(doc.get(), clip);

    click(button);
    ASSERT_TRUE(AudioSilencePopup::instance()->isVisible());
    // The minutes were selected, so typing replaces them: 3:02.000.
    typeOnKeyboard(QStringLiteral("3"));
    pressOnKeyboard(Qt::Key_Return);
    EXPECT_FALSE(AudioSilencePopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(spy);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].clipUuid, clip->uuid());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 182000 * kTicksPerMsec);
    EXPECT_FALSE(sent[1].value.isValid());
}

} // namespace
