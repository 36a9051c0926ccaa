// The leading-silence popup as a user opens it from its toolbar button: what its three boxes show for
// the silence before an audio clip, what each change of a box sends to the timeline, and how closing
// it ends the edit. Offscreen, under the editor's theme.
#include "properties/audiosilencepopup.h"
#include "properties/audiosilencepopupbutton.h"

#include "tests/properties/popuptesting.h"
#include "uilib/edits/cspinbox.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace poptest;

class AudioSilencePopupTest : public PopupTest
{
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        button = place(new AudioSilencePopupButton(1017, QStringLiteral(":/svg/aspect-ratio.svg")));
        spy = std::make_unique<QSignalSpy>(button, &AudioSilencePopupButton::changeClipPropertyRequest);
    }

    // The minutes, seconds and milliseconds boxes, top to bottom.
    QList<CSpinBox *> boxes() const
    {
        QList<CSpinBox *> spins;
        auto *form = AudioSilencePopup::instance()->itemLayout()->findChild<QFormLayout *>();
        for (int row = 0; form && row < form->rowCount(); ++row)
            spins.append(qobject_cast<CSpinBox *>(form->itemAt(row, QFormLayout::FieldRole)->widget()));
        return spins;
    }

    QList<int> shown() const
    {
        QList<int> values;
        for (CSpinBox *spin : boxes())
            values.append(spin->text().toInt());
        return values;
    }

    // An audio clip after a silence of the length on the voice track, bound to the button.
    DocClipPtr bindAfterSilence(Time silenceLength)
    {
        addAudio(silence, ms(0), silenceLength);
        DocClipPtr clip = addAudio(sound, silenceLength, ms(20000));
        button->setClip(doc.get(), clip);
        return clip;
    }

    void open()
    {
        click(button);
        ASSERT_TRUE(AudioSilencePopup::instance()->isVisible());
    }

    // Types the text into a box as a user does: everything selected, then the keys.
    void type(CSpinBox *spin, const QString &text)
    {
        spin->selectAll();
        QTest::keyClicks(spin, text);
        settle();
    }

    AudioSilencePopupButton *button = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(AudioSilencePopupTest, ShowsTheSilenceBeforeTheClipUpToSixtyMinutesFiftyNine)
{
    struct Case
    {
        qint64 silenceMsecs;
        QList<int> shown; // minutes, seconds, milliseconds
    };
    const Case cases[] = {
        {33, {0, 0, 33}},
        {90000, {1, 30, 0}},
        {(59 * 60 + 59) * 1000 + 999, {59, 59, 999}},
        // An hour and more: whole minutes past 59, never modulo one hour.
        {60 * 60 * 1000, {60, 0, 0}},
        {(60 * 60 + 59) * 1000 + 999, {60, 59, 999}},
        {(61 * 60) * 1000, {60, 59, 999}},
        {3 * 60 * 60 * 1000 + 5, {60, 59, 999}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.silenceMsecs);
        makeProject();
        bindAfterSilence(ms(c.silenceMsecs));
        open();
        EXPECT_EQ(shown(), c.shown);
        AudioSilencePopup::instance()->hide();
        settle();
    }
    EXPECT_EQ(spy->count(), 0) << "loading the boxes sends nothing";
}

TEST_F(AudioSilencePopupTest, ShowsNothingWhereNoSilenceLiesDirectlyBefore)
{
    const DocClipPtr first = addAudio(sound, ms(0), ms(20000));
    const DocClipPtr afterSound = addAudio(sound, ms(20000), ms(20000));
    const DocClipPtr picture = addPhoto(ms(0), ms(3000));
    for (const DocClipPtr &clip : {first, afterSound, picture, DocClipPtr()}) {
        button->setClip(doc.get(), clip);
        open();
        EXPECT_EQ(shown(), QList<int>({0, 0, 0}));
        AudioSilencePopup::instance()->hide();
        settle();
    }
}

TEST_F(AudioSilencePopupTest, OpensWithTheMinutesSelectedForTyping)
{
    bindAfterSilence(ms(125000));
    open();
    const QList<CSpinBox *> spins = boxes();
    ASSERT_EQ(spins.size(), 3);
    EXPECT_TRUE(spins[0]->hasFocus());
    EXPECT_EQ(spins[0]->edit()->selectedText(), QStringLiteral("2"));
    EXPECT_FALSE(spins[1]->edit()->hasSelectedText());
    EXPECT_FALSE(spins[2]->edit()->hasSelectedText());
}

TEST_F(AudioSilencePopupTest, SendsEveryChangeAsTheWholeLengthInTicks)
{
    const DocClipPtr clip = bindAfterSilence(ms(0));
    open();
    const QList<CSpinBox *> spins = boxes();
    ASSERT_EQ(spins.size(), 3);

    // Two steps of the milliseconds box: 33 ms, then 66 ms.
    QTest::keyClick(spins[2], Qt::Key_Up);
    QTest::keyClick(spins[2], Qt::Key_Up);
    // Typed minutes and seconds, one request per change.
    type(spins[2], QStringLiteral("0"));
    type(spins[0], QStringLiteral("1"));
    type(spins[1], QStringLiteral("30"));
    // The longest the boxes hold.
    type(spins[0], QStringLiteral("60"));
    type(spins[1], QStringLiteral("59"));
    type(spins[2], QStringLiteral("999"));

    // (minutes x 60 + seconds) x 1000 + milliseconds after each key.
    const qint64 expectedMsecs[] = {33,      66,      0,       60000,   63000,   90000,  390000,
                                    3630000, 3605000, 3659000, 3659009, 3659099, 3659999};
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), int(std::size(expectedMsecs)));
    for (int i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].clipUuid, clip->uuid());
        EXPECT_EQ(sent[i].property, QStringLiteral("AudioSilenceDurationHelper"));
        ASSERT_EQ(sent[i].value.userType(), qMetaTypeId<Time>());
        EXPECT_EQ(sent[i].value.value<Time>().ticks(), expectedMsecs[i] * kTicksPerMsec);
    }
}

TEST_F(AudioSilencePopupTest, EnterClosesUnchecksAndEndsTheEditOnce)
{
    const DocClipPtr clip = bindAfterSilence(ms(1000));
    open();
    EXPECT_TRUE(button->isChecked());
    const QList<CSpinBox *> spins = boxes();
    QTest::keyClick(spins[1], Qt::Key_Up);
    QTest::keyClick(spins[1], Qt::Key_Enter);
    settle();

    EXPECT_FALSE(AudioSilencePopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 2000 * kTicksPerMsec);
    EXPECT_EQ(sent[1].clipUuid, clip->uuid());
    EXPECT_EQ(sent[1].property, QStringLiteral("AudioSilenceDurationHelper"));
    EXPECT_FALSE(sent[1].value.isValid());

    // Opened and closed again without a change: nothing more.
    open();
    QTest::keyClick(boxes()[0], Qt::Key_Return);
    settle();
    EXPECT_FALSE(AudioSilencePopup::instance()->isVisible());
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(AudioSilencePopupTest, WithoutAClipTheRequestsCarryAnEmptyUuid)
{
    open();
    QTest::keyClick(boxes()[1], Qt::Key_Up);
    AudioSilencePopup::instance()->hide();
    settle();
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].clipUuid.isEmpty());
    EXPECT_EQ(sent[0].value.value<Time>().ticks(), 1000 * kTicksPerMsec);
    EXPECT_TRUE(sent[1].clipUuid.isEmpty());
    EXPECT_FALSE(sent[1].value.isValid());
}

TEST_F(AudioSilencePopupTest, AButtonThatWentAwayIsIgnored)
{
    bindAfterSilence(ms(1000));
    open();
    const QList<CSpinBox *> spins = boxes();
    delete button;
    button = nullptr;
    QTest::keyClick(spins[1], Qt::Key_Up);
    AudioSilencePopup::instance()->hide();
    settle();
    EXPECT_EQ(spy->count(), 0);
}

} // namespace
