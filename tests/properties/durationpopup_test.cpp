// The duration popup as a user opens it from a scene's button: which one-click length it checks, what
// its box shows, and the one request (or none) that each way of closing it sends. Offscreen, under
// the editor's theme.
#include "properties/durationpopup.h"
#include "properties/durationpopupbutton.h"

#include "tests/properties/popuptesting.h"
#include "uilib/edits/cdoublespin.h"

#include <QLineEdit>
#include <QTest>

namespace {

using namespace poptest;

// Fixture for one duration button and a spy on its change requests. Cases bind a scene, open the
// shared popup through the button, act on its items or its box, and then read back what was sent.
// A case that skips bindScene() tests a button without a clip.
class DurationPopupTest : public PopupTest
{
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        button = place(new DurationPopupButton(1017, ":/svg/duration.svg"));
        spy = std::make_unique<QSignalSpy>(button, &DurationPopupButton::changeClipPropertyRequest);
    }

    // Adds a photo that starts at zero with the given length and binds it to the button. The clip
    // is returned so that a case can compare its uuid with the one in the request.
    DocClipPtr bindScene(qint64 lengthMsecs)
    {
        const DocClipPtr clip = addPhoto(ms(0), ms(lengthMsecs));
        button->setClip(clip);
        return clip;
    }

    void open()
    {
        click(button);
        ASSERT_TRUE(DurationPopup::instance()->isVisible());
    }

    // The five lengths, the apply-to-all item last.
    QList<CButton *> items() const { return menuButtons(DurationPopup::instance()); }
    CDoubleSpin *spin() const { return DurationPopup::instance()->findChild<CDoubleSpin *>(); }
    // Reads the first five items and leaves out index 5, the apply-to-all item, which is not a
    // length.
    QList<bool> checkedPresets() const
    {
        QList<bool> checked;
        for (int i = 0; i < 5; ++i)
            checked.append(items().at(i)->isChecked());
        return checked;
    }

    // Types the seconds as a user of the box's locale does (its own decimal separator).
    void typeSeconds(double seconds)
    {
        // Selecting everything first makes the typed text replace the old value instead of being
        // inserted into it.
        spin()->selectAll();
        // A whole number is typed without decimals and other values with one: 7 becomes "7", and
        // 4.5 becomes "4.5" or "4,5" depending on the locale.
        QTest::keyClicks(spin(), spin()->locale().toString(seconds, 'f', seconds == qint64(seconds) ? 0 : 1));
        settle();
    }

    DurationPopupButton *button = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(DurationPopupTest, OpensWithTheScenesLengthCheckedAndInTheBox)
{
    struct Case
    {
        qint64 lengthMsecs;
        QList<bool> checked;
        double shownSeconds;
    };
    // The 2500 row matches none of the one-click lengths, so nothing is checked and the box alone
    // shows the 2.5 seconds.
    const Case cases[] = {
        {3000, {false, false, true, false, false}, 3.0},
        {2500, {false, false, false, false, false}, 2.5},
        {1000, {true, false, false, false, false}, 1.0},
        {5000, {false, false, false, false, true}, 5.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lengthMsecs);
        bindScene(c.lengthMsecs);
        open();
        ASSERT_EQ(items().size(), 6);
        const QStringList texts = {QStringLiteral("1 сек"), QStringLiteral("2 сек"),
                                   QStringLiteral("3 сек"), QStringLiteral("4 сек"),
                                   QStringLiteral("5 сек"), QStringLiteral("Применить ко всем сценам")};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(items()[i]->text(), texts[i]);
        EXPECT_EQ(checkedPresets(), c.checked);
        EXPECT_DOUBLE_EQ(spin()->value(), c.shownSeconds);
        // The whole text must be selected, so that the first key typed replaces the length.
        EXPECT_EQ(spin()->edit()->selectedText(), spin()->edit()->text()) << "the box is ready for typing";
        EXPECT_TRUE(spin()->hasFocus());
        // Closes the popup without a choice, which also gives the next row a fresh opening. The
        // count after the loop covers all four closings.
        DurationPopup::instance()->hide();
        settle();
    }
    EXPECT_EQ(spy->count(), 0) << "opening and closing without a choice sends nothing";
}

TEST_F(DurationPopupTest, AOneClickLengthCommitsOnHide)
{
    const DocClipPtr clip = bindScene(3000);
    open();
    // Index 4 is the five second item, hence the 5000 ms expected below.
    click(items()[4]);
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].clipUuid, clip->uuid());
    EXPECT_EQ(sent[0].property, QStringLiteral("ClipDuration"));
    // The type is checked before the value is read, because value() on a variant of an unrelated
    // type would quietly give a default Time.
    ASSERT_EQ(sent[0].value.userType(), qMetaTypeId<Time>());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 5000 * kTicksPerMsec);
}

// Index 2 is the three second item that the scene's length already checks, so clicking it is no
// change and the popup waits for another choice.
TEST_F(DurationPopupTest, TheCheckedLengthDoesNothingAndStaysOpen)
{
    bindScene(3000);
    open();
    click(items()[2]);
    EXPECT_TRUE(DurationPopup::instance()->isVisible());
    EXPECT_EQ(checkedPresets(), QList<bool>({false, false, true, false, false}));
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(DurationPopupTest, ATypedLengthIsSentWithEnter)
{
    const DocClipPtr clip = bindScene(3000);
    open();
    typeSeconds(0.5);
    // Half a second matches no one-click length, so typing it clears the check of the three second
    // item before anything is sent.
    EXPECT_EQ(checkedPresets(), QList<bool>({false, false, false, false, false}));
    EXPECT_TRUE(DurationPopup::instance()->isVisible()) << "typing alone does not close";
    QTest::keyClick(spin(), Qt::Key_Enter);
    settle();
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].clipUuid, clip->uuid());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 500 * kTicksPerMsec);
}

TEST_F(DurationPopupTest, TheBoxHoldsHalfASecondToFiveMinutes)
{
    bindScene(3000);
    open();
    EXPECT_DOUBLE_EQ(spin()->minimum(), 0.5);
    EXPECT_DOUBLE_EQ(spin()->maximum(), 300.0);
    EXPECT_EQ(spin()->decimals(), 1);
    typeSeconds(900);
    // Just the upper limit is asserted, because the exact value left in the box after typing 900
    // is not what matters here. The setValue() call that follows pins the clamping: 1000 becomes
    // 300.
    EXPECT_LE(spin()->value(), 300.0);
    spin()->setValue(1000.0);
    EXPECT_DOUBLE_EQ(spin()->value(), 300.0);
    QTest::keyClick(spin(), Qt::Key_Return);
    settle();
    const QList<Request> sent = requests(*spy);
    ASSERT_FALSE(sent.isEmpty());
    // The clamped 300 seconds are what Enter sends, as 300000 ms. Looking at the last request
    // leaves the number of requests open.
    EXPECT_EQ(sent.last().value.value<Time>().ticks(), 300000 * kTicksPerMsec);
}

// The typed 7 differs from the scene's 3 seconds, so the silence comes from Escape and not from an
// unchanged value.
TEST_F(DurationPopupTest, EscapeSendsNothing)
{
    bindScene(3000);
    open();
    typeSeconds(7);
    QTest::keyClick(spin(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(spy->count(), 0);
}

// For a single scene an unchanged length sends nothing, but the other scenes may differ from it,
// so apply to all sends the 3 seconds anyway. The empty uuid marks a request that is not for one
// clip.
TEST_F(DurationPopupTest, ApplyToAllSendsTheBoxWithAnEmptyUuidEvenWhenUnchanged)
{
    bindScene(3000);
    open();
    click(items()[5]);
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].clipUuid.isEmpty());
    EXPECT_EQ(sent[0].property, QStringLiteral("ClipDuration"));
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 3000 * kTicksPerMsec);
}

// With no clip bound the length is zero, which the box raises to its minimum of 0.5. A one-click
// length then has no scene to go to and is dropped, while apply to all needs none and sends the
// typed 4.5 seconds as 4500 ms.
TEST_F(DurationPopupTest, WithoutAClipOnlyApplyToAllSends)
{
    open();
    EXPECT_DOUBLE_EQ(spin()->value(), 0.5) << "zero is below the box's range";
    click(items()[1]);
    EXPECT_EQ(spy->count(), 0);
    open();
    typeSeconds(4.5);
    click(items()[5]);
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].clipUuid.isEmpty());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 4500 * kTicksPerMsec);
}

TEST_F(DurationPopupTest, AButtonThatWentAwaySendsNothing)
{
    bindScene(3000);
    open();
    // Taken while the button still exists; the popup keeps its items after the button is gone, and
    // the click on one must close it without a request.
    CButton *fourSeconds = items()[3];
    delete button;
    button = nullptr;
    click(fourSeconds);
    EXPECT_FALSE(DurationPopup::instance()->isVisible());
    EXPECT_EQ(spy->count(), 0);
}

} // namespace
