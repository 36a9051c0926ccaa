// The running theme's fields, spin boxes, sliders with their trim bubbles, progress and scroll bars, and
// the radio and toggle icons.
#include "tests/widgets/themetesting.h"

#include "uilib/anim/canimationinactive.h"
#include "uilib/ciconrepo.h"
#include "uilib/edits/clinedit.h"
#include "uilib/edits/cspinbox.h"
#include "uilib/edits/ctextedit.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/progress/cprogressbar.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/scroll/cscrollbar.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cmenudraw.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/ithemeddotbar.h"

#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QScrollArea>

using namespace themetest;

namespace {

// Takes the set by value, so callers can pass the shared constants below without changing them.
// Only the Normal and Hover entries turn clear; the other six keep their colours.
CStateColors withClearRest(CStateColors colors)
{
    colors.set(CStateColors::Normal, kClear);
    colors.set(CStateColors::Hover, kClear);
    return colors;
}

// Kind 1041 wears this set with its Normal and Hover entries cleared, so its border is expected to
// appear only in other states.
const CStateColors kFieldBorder =
    set8(whiteF(0.3), whiteF(0.3), kClear, whiteF(0.3), whiteF(0.6), kClear, kClear, whiteF(0.3));
// Used in two ways: the spin box of kind 1035 must match it unchanged, while the line edit of kind
// 1042 must match it with Normal and Hover cleared.
const CStateColors kSet1010 =
    set8(blackF(0.3), blackF(0.3), kClear, blackF(0.2), blackF(0.6), kClear, kClear, blackF(0.2));

// A real progress bar that also offers the dot bar interface. It stores the colour it is handed
// instead of painting with it, so a test can compare what the styling passed on.
class DotBarDouble : public CProgressBar, public IThemedDotBar
{
public:
    DotBarDouble()
        : CProgressBar(1052, nullptr, true)
    {
        // The call has to come from this constructor's body. While the CProgressBar base is being
        // built the object is not yet a DotBarDouble, so setDotColor could not reach the override,
        // and m_dotColor is only constructed after both bases.
        applyStyle();
    }
    void setDotColor(const QColor &color) override { m_dotColor = color; }
    QColor m_dotColor;
};

} // namespace

using ThemeControls = ThemeTest;

TEST_F(ThemeControls, LineEditsByKind)
{
    // Plain fields write in the faded text colour.
    CLinEdit plain(29);
    EXPECT_EQ(textColorOf(plain), fadedLightText());

    CLinEdit name(1040);
    EXPECT_EQ(name.maxLength(), 255);
    EXPECT_EQ(name.maximumWidth(), 200);
    // Equal minimum and maximum pin the height at 32, while the width is only capped at 200 and
    // may be smaller.
    EXPECT_EQ(name.minimumHeight(), 32);
    EXPECT_EQ(name.maximumHeight(), 32);
    EXPECT_EQ(name.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(name.backgroundColors(), CStateColors(hex("#22262C")));

    // These checks hold for both in-place kinds; what differs between them, such as borders and
    // backgrounds, is checked after the loop. SCOPED_TRACE adds the kind to a failure message,
    // which would otherwise not tell the two passes apart.
    for (int kind : {1041, 1042}) {
        SCOPED_TRACE(kind);
        CLinEdit edit(kind);
        EXPECT_EQ(textColorOf(edit), hex("#F4F4F4"));
        // With ClickFocus the field takes focus from the mouse but is skipped when the user moves
        // with Tab.
        EXPECT_EQ(edit.focusPolicy(), Qt::ClickFocus);
        EXPECT_EQ(edit.margins(), QMargins(3, 3, 3, 3));
    }
    CLinEdit inPlace(1041);
    EXPECT_EQ(inPlace.padding(), QMargins(3, 0, 3, 0));
    EXPECT_EQ(inPlace.borderColors(), withClearRest(kFieldBorder));
    EXPECT_EQ(inPlace.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    CLinEdit onTile(1042);
    EXPECT_EQ(onTile.backgroundColors(),
              set8(kClear, blackF(0.2), blackF(0.2), blackF(0.02), blackF(0.2), kClear, kClear, blackF(0.02)));
    EXPECT_EQ(onTile.borderColors(), withClearRest(kSet1010));

    CLinEdit timecode(1065);
    // QFont::family gives the family that was asked for, whether or not it is installed.
    // QFontInfo, two lines down, gives the one the font system really matched, so that check also
    // depends on the fonts set up where the tests run.
    EXPECT_EQ(timecode.font().family(), QStringLiteral("Segoe UI Mono"));
    EXPECT_EQ(timecode.font().pixelSize(), 20);
    EXPECT_EQ(QFontInfo(timecode.font()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(timecode.padding(), QMargins(17, 10, 17, 10));
    EXPECT_EQ(timecode.alignment(), Qt::AlignCenter);
    EXPECT_EQ(timecode.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    CLinEdit search(1066);
    EXPECT_NE(search.clearButton(), nullptr);
    // Margins run left, top, right, bottom, so only the bottom edge has a border and the field is
    // underlined rather than boxed.
    EXPECT_EQ(search.borderWidths(), QMargins(0, 0, 0, 1));
    // The field stands out from the menu: its search icon is drawn in the menu's own colour.
    EXPECT_EQ(search.backgroundColors(), CStateColors(whiteF(0.2)));
    EXPECT_EQ(search.cornerRadii(), CornerRadii(0));
    // Escape clears a search, as its kind makes it do.
    search.setText(QStringLiteral("кот"));
    // Emitting the signal directly needs no key event, focus or visible window. The text is read
    // on the very next line, so the clearing must happen within the emit and not in a later pass
    // of the event loop.
    emit search.cancelPressed();
    EXPECT_TRUE(search.text().isEmpty());
}

TEST_F(ThemeControls, TextEditsGetOverlayBarsAndTheirPadding)
{
    for (int kind : {34, 35, 1057, 1074}) {
        SCOPED_TRACE(kind);
        CTextEdit edit(kind);
        EXPECT_EQ(edit.padding(), QMargins(8, 4, 8, 2));
        // The search covers all descendants and asks for at least one overlay bar; it does not fix
        // how many there are or which way they run.
        EXPECT_FALSE(edit.findChildren<CAnimationScrollBar *>().isEmpty());
    }
    // Fields write in the faded text colour, text edits too (their text role is not their foreground).
    CTextEdit plain(34);
    EXPECT_EQ(plain.palette().color(QPalette::Active, QPalette::Text), fadedLightText());

    CTextEdit framed(1057);
    EXPECT_EQ(framed.backgroundColors(), CStateColors(kClear));
    EXPECT_EQ(framed.borderColors(), CStateColors(whiteF(0.3)));
    CTextEdit bare(1074);
    EXPECT_EQ(bare.backgroundColors(), CStateColors(kClear));
    EXPECT_EQ(bare.borderColors(), CStateColors(kClear));
    EXPECT_TRUE(bare.autoHeight());
}

TEST_F(ThemeControls, SpinBoxesByKind)
{
    CSpinBox light(1035);
    EXPECT_EQ(light.backgroundColors(), CStateColors(kClear));
    // Unlike the line edit of kind 1042, this box keeps its border at rest and under the mouse, so
    // the set is compared without withClearRest.
    EXPECT_EQ(light.borderColors(), kSet1010);
    EXPECT_EQ(light.palette().color(QPalette::Active, QPalette::Text), hex("#2C2B30"));

    CSpinBox bare(1073);
    // Top and right are negative on purpose in this expectation: the horizontal sum is 8 - 9 = -1
    // and the vertical sum is -1 + 0 = -1.
    EXPECT_EQ(bare.padding(), QMargins(8, -1, -9, 0));
    EXPECT_EQ(bare.minimumHeight(), 22);
    EXPECT_EQ(bare.maximumHeight(), 22);
    EXPECT_EQ(bare.buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(bare.backgroundColors(), CStateColors(kClear));
    EXPECT_EQ(bare.borderColors(), CStateColors(kClear));
}

TEST_F(ThemeControls, PlainSlidersShowAGreyGrooveAndAConfirmColouredFill)
{
    CSlider slider(37);
    EXPECT_EQ(slider.minimumHeight(), 24);
    EXPECT_EQ(slider.handle()->size(), QSize(8, 24));
    EXPECT_EQ(slider.handle()->backgroundColors(), repeated(kConfirm, kConfirm.lighter(120), kConfirm.darker(140)));
    EXPECT_EQ(slider.handle()->cornerRadii(), CornerRadii(4));
    EXPECT_EQ(slider.clickMode(), 0);

    slider.setRange(0, 100);
    // Without animation the handle stands at its final place at once, so the picture grabbed below
    // cannot catch it on the way.
    slider.setHandleAnimated(false);
    slider.setValue(50);
    slider.resize(200, 24);
    slider.show();
    // The value 50 of 0 to 100 puts the handle near x = 100 on a slider 200 wide. The samples at
    // 30 and 170 lie 70 pixels to either side, well clear of the 8-pixel handle, and y = 12 is
    // half of the 24-pixel height.
    const QImage image = slider.grab().toImage();
    const int y = 12;
    EXPECT_TRUE(nearColor(image.pixelColor(30, y), kConfirm)) << image.pixelColor(30, y).name().toStdString();
    EXPECT_TRUE(nearColor(image.pixelColor(170, y), hex("#999999"))) << image.pixelColor(170, y).name().toStdString();

    // Turning the slider swaps the handle's sides, from 8 x 24 to 24 x 8, and the 24-pixel minimum
    // moves from height to width. The length is fixed at 147.
    CSlider vertical(1050, Qt::Vertical);
    EXPECT_EQ(vertical.minimumHeight(), 147);
    EXPECT_EQ(vertical.maximumHeight(), 147);
    EXPECT_EQ(vertical.minimumWidth(), 24);
    EXPECT_EQ(vertical.handle()->size(), QSize(24, 8));
}

TEST_F(ThemeControls, TimeSlidersStepInMillisecondsWithARoundKnob)
{
    for (int kind : {1047, 1059}) {
        SCOPED_TRACE(kind);
        CSlider slider(kind);
        // With tracking off, dragging the knob does not report each value on the way; valueChanged
        // comes when it is released.
        EXPECT_FALSE(slider.hasTracking());
        // In milliseconds a single step is a tenth of a second and a page step is five seconds.
        EXPECT_EQ(slider.singleStep(), 100);
        EXPECT_EQ(slider.pageStep(), 5000);
        EXPECT_EQ(slider.clickMode(), 1);
        EXPECT_EQ(slider.endExclusive(), 1);
        CButton *knob = slider.handle();
        EXPECT_EQ(knob->size(), QSize(20, 20));
        // A radius of 10 is half of the 20-pixel side, which makes the square knob a circle.
        EXPECT_EQ(knob->cornerRadii(), CornerRadii(10));
        EXPECT_EQ(knob->borderWidths(), QMargins(2, 2, 2, 2));
        EXPECT_EQ(knob->backgroundColors(), repeated(hex("#333942"), hex("#333942"), hex("#333942").darker(130)));
        EXPECT_EQ(knob->borderColors(), set8(QColor(Qt::white), kAccent, kAccent.darker(130), kNone, kAccent,
                                             kAccent.lighter(130), kAccent.darker(130), kNone));
    }
    CSlider player(1059);
    EXPECT_EQ(player.maximumHeight(), 20);
    EXPECT_EQ(player.focusPolicy(), Qt::ClickFocus);

    CSlider trim(1047);
    // This kind has a minimum height where the player's has a maximum, so the trim test below can
    // make it 60 pixels high to leave room for the bubbles.
    EXPECT_EQ(trim.minimumHeight(), 20);
    EXPECT_EQ(trim.markSize(), QSize(1, 12));
    EXPECT_EQ(trim.markRadius(), 0);
}

TEST_F(ThemeControls, TrimHandlesAreAccentBubblesPointingAtTheirValue)
{
    CSlider slider(1047);
    slider.setRange(0, 10000);
    slider.setHandleAnimated(false);
    slider.resize(400, 60);
    slider.setTrimRange(2000, 8000);
    slider.setTrimEnabled(true);
    for (CButton *handle : {slider.lowerTrimHandle(), slider.upperTrimHandle()}) {
        EXPECT_EQ(handle->padding(), QMargins(8, 4, 8, 8));
        EXPECT_EQ(handle->backgroundColors(), repeated(kAccent, kAccent.lighter(130), kAccent.darker(130)));
        EXPECT_EQ(handle->textColors(), CStateColors(hex("#2C2B30")));
        EXPECT_DOUBLE_EQ(handle->stateAnimation()->disabledOpacityDrop(), 1.0);
        // The qualified call reads the font the button draws with. A button is also a widget with
        // a font of its own, which is not the one being checked.
        EXPECT_EQ(handle->CButtonDraw::font().pixelSize(), 12);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(handle->graphicsEffect());
        // ASSERT leaves the test here if the effect is missing or of another type; an EXPECT would
        // carry on and dereference a null pointer.
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->color(), hex("#2A2A2A"));
        EXPECT_DOUBLE_EQ(shadow->blurRadius(), 8.0);
        handle->setText(QStringLiteral("00:02"));
    }
    slider.show();

    for (bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "lower" : "upper");
        CButton *handle = lower ? slider.lowerTrimHandle() : slider.upperTrimHandle();
        // The text was set just above, so the layout is brought up to date before width and height
        // are read; every point below is derived from them.
        handle->updateLayout();
        // The two tips differ only at odd widths. For w = 41, w / 2 is 20, so the lower handle's
        // tip is at 41 - 20 = 21 and the upper one's at 20; for w = 40 both are at 20.
        const int w = handle->width();
        const int h = handle->height();
        // The arrow's tip: the body's bottom 5 pixels above the handle's bottom, the tip back at it.
        const QPointF tip(lower ? w - w / 2 : w / 2, h);
        const QPainterPath outline = handle->outlinePath();
        // Three probes describe the shape: just above the tip is inside, the bottom left corner is
        // outside because only the arrow reaches below the body, and the centre is inside.
        EXPECT_TRUE(outline.contains(QPointF(tip.x(), h - 2.0)));
        EXPECT_FALSE(outline.contains(QPointF(1.0, h - 1.0)));
        EXPECT_TRUE(outline.contains(QPointF(w / 2.0, h / 2.0)));
        // The hot spot, 8 pixels under the tip, sits on the trim value's point of the slider.
        const QPoint hotSpot = (tip + QPointF(0, 8)).toPoint();
        // Both sides are in the slider's coordinates. For a lower handle 41 wide and 30 high the
        // tip is (21, 30) and the hot spot (21, 38), so the handle must stand 21 pixels left of
        // and 38 above the value's point.
        EXPECT_EQ(handle->pos() + hotSpot, slider.positionFromValue(lower ? 2000 : 8000));
    }

    // What a user sees: the bubble in the accent colour, the slider showing through beside the arrow.
    const QImage image = slider.grab().toImage();
    // The sample is 3 pixels in from the left edge at mid-height. That is inside the 8-pixel left
    // padding, so the text does not cover it.
    CButton *lowerHandle = slider.lowerTrimHandle();
    const QPoint middle = lowerHandle->geometry().center();
    EXPECT_TRUE(nearColor(image.pixelColor(lowerHandle->x() + 3, middle.y()), kAccent, 8))
        << image.pixelColor(lowerHandle->x() + 3, middle.y()).name().toStdString();
}

TEST_F(ThemeControls, ProgressBarTakesTheThemesStyleSheetAndDotColour)
{
    const QString accent = QStringLiteral("#00b56d");
    // The sheet is compared as one string, so spaces and letter case count too; QColor::name
    // writes lower-case hex. As a worked value, darker(150) divides 204 by 1.5, giving 136, so %1
    // becomes #888888.
    const QString expected = QStringLiteral("QProgressBar {    background-color: #cccccc;    border: none;}"
                                            "QProgressBar:disabled {    background-color: %1;}"
                                            "QProgressBar::chunk {    background-color: %2;    width: 1px;}"
                                            "QProgressBar::chunk:disabled {    background-color: %3;}")
                                 .arg(QColor(0xCC, 0xCC, 0xCC).darker(150).name(), accent, kConfirm.darker(150).name());
    CProgressBar plain(1052);
    EXPECT_EQ(plain.styleSheet(), expected);
    EXPECT_EQ(plain.maximumHeight(), 4);
    EXPECT_EQ(plain.minimumHeight(), 4);

    // The double must get the same sheet as the plain bar and the dot colour on top of it.
    DotBarDouble dots;
    EXPECT_EQ(dots.m_dotColor, kConfirm);
    EXPECT_EQ(dots.styleSheet(), expected);

    plain.setRange(0, 100);
    plain.setValue(50);
    plain.resize(200, 4);
    plain.show();
    // Half of 200 pixels is filled, so the chunk ends near x = 100. The sample at 20 falls in the
    // fill and the one at 180 in the groove, both at y = 2 within the 4-pixel bar.
    const QImage image = plain.grab().toImage();
    EXPECT_TRUE(nearColor(image.pixelColor(20, 2), kConfirm)) << image.pixelColor(20, 2).name().toStdString();
    EXPECT_TRUE(nearColor(image.pixelColor(180, 2), hex("#cccccc"))) << image.pixelColor(180, 2).name().toStdString();
}

TEST_F(ThemeControls, ScrollBarsByKind)
{
    const QColor handle = hex("#7a7979");
    // Each placeholder occurs twice and is replaced in both places: %1 is the hover colour and %2
    // the pressed colour, for the handle and for the line buttons alike.
    const QString expected =
        QStringLiteral("QScrollBar {    border: 0px solid red;    background: #171a1e;}"
                       "QScrollBar:horizontal {    height: 14px;    padding: 0px 20px;}"
                       "QScrollBar:vertical {    width: 14px;    padding: 20px 0px;}"
                       "QScrollBar::handle {    border: none;    border-radius: 3px;    background: #7a7979;}"
                       "QScrollBar::handle:hover {    background: %1;}"
                       "QScrollBar::handle:pressed {    background: %2;}"
                       "QScrollBar::handle:horizontal {    min-width: 20px;    margin: 4px 4px;}"
                       "QScrollBar::handle:vertical {    min-height: 20px;    margin: 4px 4px;}"
                       "QScrollBar::add-page,QScrollBar::sub-page {    background: transparent;}"
                       "QScrollBar::add-line,QScrollBar::sub-line {    border: 0px solid transparent;    "
                       "background: transparent;}"
                       "QScrollBar::add-line:hover,QScrollBar::sub-line:hover {    background: %1;}"
                       "QScrollBar::add-line:pressed,QScrollBar::sub-line:pressed {    background: %2;}"
                       "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal {    width: 20px;}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical {    height: 20px;}"
                       "QScrollBar::sub-line:horizontal {    subcontrol-position: left;}"
                       "QScrollBar::left-arrow {    image: url(:svg/scrollbar-arrow-left.svg);}"
                       "QScrollBar::right-arrow {    image: url(:svg/scrollbar-arrow-right.svg);}"
                       "QScrollBar::up-arrow {    image: url(:svg/scrollbar-arrow-up.svg);}"
                       "QScrollBar::down-arrow {    image: url(:svg/scrollbar-arrow-down.svg);}")
            .arg(handle.lighter(110).name(), handle.lighter(105).name());
    CScrollBar vertical(1068, Qt::Vertical, CScrollBar::AlwaysVisible);
    EXPECT_EQ(vertical.styleSheet(), expected);
    EXPECT_EQ(vertical.minimumWidth(), 14);
    EXPECT_EQ(vertical.maximumWidth(), 14);
    CScrollBar horizontal(1068, Qt::Horizontal, CScrollBar::AlwaysVisible);
    EXPECT_EQ(horizontal.maximumHeight(), 14);

    // The context menu is themed once, however often the bar is styled.
    EXPECT_EQ(vertical.findChildren<CMenuDraw *>().size(), 1);
    // Styling a second time must neither add another menu drawer nor drop the one already there.
    vertical.applyStyle();
    EXPECT_EQ(vertical.findChildren<CMenuDraw *>().size(), 1);
    EXPECT_EQ(vertical.findChildren<CMenuDraw *>().first()->styleType(), 41);

    // What a user sees: the handle in its grey on the timeline's dark groove.
    vertical.setRange(0, 100);
    // A page of 50 over a range of 100 makes the handle 50 / 150, a third of the track. The
    // 20-pixel paddings leave 160 of the 200 pixels, so at value 0 the handle covers roughly y =
    // 20 to 73. The samples at 40 and 150 therefore hit handle and groove, and x = 7 is the middle
    // of the 14-pixel width.
    vertical.setPageStep(50);
    vertical.resize(14, 200);
    vertical.show();
    const QImage image = vertical.grab().toImage();
    EXPECT_TRUE(nearColor(image.pixelColor(7, 150), hex("#171a1e"), 3))
        << image.pixelColor(7, 150).name().toStdString();
    EXPECT_TRUE(nearColor(image.pixelColor(7, 40), handle, 3)) << image.pixelColor(7, 40).name().toStdString();

    // The area is declared before the bar that is given its address, so it is destroyed after it.
    QScrollArea area;
    CAnimationScrollBar overlay(1069, &area, CAnimationScrollBar::NoReserve, Qt::Vertical, &area);
    EXPECT_EQ(overlay.barWidth(), 12);
    EXPECT_EQ(overlay.barMargins(), QMargins(0, 4, 4, 4));
    EXPECT_EQ(overlay.grooveColor(), white8(30));
    EXPECT_FALSE(overlay.expandOnHover());
    EXPECT_EQ(overlay.cornerRadius(), 2);
    EXPECT_EQ(overlay.handleColors(), repeated(white8(30), white8(30), white8(60)));
}

TEST_F(ThemeControls, RadioAndToggleIconsInTheThemesColours)
{
    // The repository is asked by name and the result cast to the concrete class. The cast yields
    // null for a null icon or another type, and the ASSERT then stops the test before the pointer
    // is used.
    auto *radio = dynamic_cast<CAnimationIcon::RadioIcon *>(CIconRepo::instance().icon(QStringLiteral("RadioIcon1")));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->defaultSize(), QSize(20, 20));
    EXPECT_EQ(radio->fillColors(), set8(kClear, white8(30), white8(60), kNone, kConfirm, kClear, kClear, kNone));
    EXPECT_EQ(radio->borderColors(),
              set8(whiteF(0.3), white8(30), white8(60), kNone, kConfirm, kConfirm, kConfirm, kNone));

    auto *toggle =
        dynamic_cast<CAnimationIcon::ToggleIcon *>(CIconRepo::instance().icon(QStringLiteral("ToggleIcon1")));
    ASSERT_NE(toggle, nullptr);
    const QColor track = hex("#616D7E");
    QColor trackOff = track;
    // Only the copy's opacity changes, to 0.6; its red, green and blue stay those of the track.
    // The faded colour is expected in the fourth and eighth places of the set.
    trackOff.setAlphaF(0.6);
    EXPECT_EQ(toggle->trackColors(),
              set8(track, white8(30), white8(60), trackOff, kConfirm, white8(30), white8(60), trackOff));
    EXPECT_EQ(toggle->knobColors(), repeated(hex("#22262C"), kClear, kClear));
    EXPECT_EQ(toggle->knobInset(), 3);
    EXPECT_EQ(toggle->defaultSize(), QSize(40, 24));
}
