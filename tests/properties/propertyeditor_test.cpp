// The property editor on Qt's offscreen platform under the editor's theme: every kind's inner widget
// and its place in the grid, the interaction protocol of drags and of wheel and key bursts (the
// burst timer runs on a manual clock), the step sliders, the captions, icons and value texts.
#include "properties/propertyeditor.h"

#include "document/clipproperties.h"
#include "document/propertyfunctions.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "properties/colorbutton.h"
#include "properties/durationeditor.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/positioneditor.h"
#include "properties/propertypage.h"
#include "properties/propertyvaluelabel.h"
#include "properties/rotateflipeditor.h"
#include "properties/texteditor.h"
#include "storage/effectrepository.h"
#include "tests/properties/propertyeditortesting.h"
#include "tests/support/userclick.h"
#include "uilib/cicon.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/fontscombo.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QFile>
#include <QGridLayout>
#include <QListView>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A widget's cell and span in a QGridLayout. The defaults (-1, -1, 0, 0) mean "not in the grid",
// so a default GridPlace can be expected directly for a part that should be absent.
struct GridPlace
{
    int row = -1;
    int column = -1;
    int rowSpan = 0;
    int columnSpan = 0;
};

// Accepts a null part and an editor whose layout is not a grid: both leave the index at -1 and
// return the default place, so callers need no check of their own. indexOf also gives -1 for a
// widget the grid does not hold directly.
GridPlace placeOf(QWidget *editor, QWidget *part)
{
    auto *grid = qobject_cast<QGridLayout *>(editor->layout());
    GridPlace place;
    const int index = grid && part ? grid->indexOf(part) : -1;
    if (index >= 0)
        grid->getItemPosition(index, &place.row, &place.column, &place.rowSpan, &place.columnSpan);
    return place;
}

// EXPECT_EQ needs this comparison; it is found because it stands in the same namespace as
// GridPlace.
bool operator==(const GridPlace &a, const GridPlace &b)
{
    return a.row == b.row && a.column == b.column && a.rowSpan == b.rowSpan && a.columnSpan == b.columnSpan;
}

// Makes a failed comparison readable: googletest prints through this operator, so {1, 0, 1, 3}
// appears as (1,0 1x3), row and column first, then the span.
std::ostream &operator<<(std::ostream &out, const GridPlace &p)
{
    return out << "(" << p.row << "," << p.column << " " << p.rowSpan << "x" << p.columnSpan << ")";
}

// googletest builds a new fixture object for each test, so the counters in the views member do not
// carry over from one test to the next.
class PropertyEditorTest : public themetest::ThemeTest
{
protected:
    // Returns an editor that is already sized, shown and settled, so geometry can be read at once
    // and a spy connected afterwards sees nothing from the construction. The caller owns the
    // editor through the pointer.
    std::unique_ptr<PropertyEditor> make(PropertyEditor::Type type, const QString &property)
    {
        auto editor = std::make_unique<PropertyEditor>(type, property);
        editor->resize(320, editor->sizeHint().height());
        editor->show();
        petest::settle();
        return editor;
    }

    petest::ListViews views;
};

} // namespace

// Each kind builds the inner widget the table names, in its place in the grid, with a caption above
// (or beside) it, and an icon and value text only for the sliders.
TEST_F(PropertyEditorTest, EachKindBuildsItsInnerWidgetInItsPlace)
{
    struct Case
    {
        PropertyEditor::Type type;
        const char *property;
        // Compared with the run-time class name from the meta object, so a subclass with its own
        // Q_OBJECT would not match.
        const char *innerClass;
        GridPlace inner;
        GridPlace caption; // row -1: no caption label
        bool slider;       // icon at (1,0), value label at (1,2)
    };
    // Equals what placeOf returns for a null caption label, so kinds without a caption go through
    // the same comparison as the others.
    const GridPlace none;
    const Case cases[] = {
        {PropertyEditor::Integer, "Brightness", "CSlider", {1, 1, 1, 1}, {0, 0, 1, 3}, true},
        {PropertyEditor::SpeedSlider, "Speed", "CSlider", {1, 1, 1, 1}, {0, 0, 1, 3}, true},
        {PropertyEditor::Duration, "FadeIn", "DurationEditor", {1, 1, 1, 1}, {0, 0, 1, 3}, true},
        {PropertyEditor::Combo, "Quality", "CComboBase", {1, 0, 1, 1}, {0, 0, 1, 1}, false},
        {PropertyEditor::Check, "Loop", "CButton", {0, 0, 1, 1}, none, false},
        {PropertyEditor::InvertedCheck, "DetachedAudio", "CButton", {0, 0, 1, 1}, none, false},
        {PropertyEditor::Repository, "TextPreset", "QListView", {0, 0, 1, 1}, none, false},
        {PropertyEditor::RotateFlip, "RotateFlip", "RotateFlipEditor", {0, 0, 1, 1}, none, false},
        {PropertyEditor::FrameScaleStrategy,
         "FrameScaleStrategy",
         "FrameScaleStrategyEditor",
         {1, 0, 1, 1},
         {0, 0, 1, 1},
         false},
        {PropertyEditor::PlainText, "Html", "TextEditor", {1, 0, 1, 3}, {0, 0, 1, 1}, false},
        {PropertyEditor::Position, "TextPosition", "PositionEditor", {1, 0, 1, 1}, {0, 0, 1, 1}, false},
        {PropertyEditor::TextSizeSlider, "TextSize", "CSlider", {1, 1, 1, 1}, {0, 0, 1, 3}, true},
        {PropertyEditor::TextAnimationSpeedSlider, "TextAnimationSpeed", "CSlider", {1, 1, 1, 1}, {0, 0, 1, 3}, true},
        {PropertyEditor::SmallColorPicker, "BackColor", "ColorButton", {0, 1, 1, 1}, {0, 0, 1, 1}, false},
        {PropertyEditor::LargeColorPicker, "TextColor", "ColorButton", {1, 0, 1, 1}, {0, 0, 1, 1}, false},
        {PropertyEditor::FontFamilyCombo, "FontFamily", "FontsCombo", {1, 0, 1, 1}, {0, 0, 1, 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        auto editor = make(c.type, QLatin1String(c.property));
        EXPECT_EQ(editor->type(), c.type);
        EXPECT_EQ(editor->propertyName(), QLatin1String(c.property));
        QWidget *inner = editor->editorWidget();
        // Fatal, because the next line reads the class name through this pointer.
        ASSERT_NE(inner, nullptr);
        EXPECT_STREQ(inner->metaObject()->className(), c.innerClass);
        EXPECT_EQ(placeOf(editor.get(), inner), c.inner);
        // Also runs for kinds without a caption: placeOf turns the null label into the default
        // place, which equals none.
        EXPECT_EQ(placeOf(editor.get(), editor->captionLabel()), c.caption);
        if (c.caption.row >= 0) {
            ASSERT_NE(editor->captionLabel(), nullptr);
            EXPECT_EQ(editor->captionLabel()->text(), PropertyEditor::captionFor(QLatin1String(c.property)));
            EXPECT_EQ(editor->captionLabel()->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
        // Comparing the two truth values checks both directions: a slider must have an icon, and a
        // kind that is not a slider must not have one.
        EXPECT_EQ(editor->iconWidget() != nullptr, c.slider);
        EXPECT_EQ(editor->valueLabel() != nullptr, c.slider);
        if (c.slider) {
            // The extra parentheses keep the commas inside the braces from being read as
            // separators of macro arguments.
            EXPECT_EQ(placeOf(editor.get(), editor->iconWidget()), (GridPlace{1, 0, 1, 1}));
            EXPECT_EQ(placeOf(editor.get(), editor->valueLabel()), (GridPlace{1, 2, 1, 1}));
        }
        auto *grid = qobject_cast<QGridLayout *>(editor->layout());
        EXPECT_EQ(grid->horizontalSpacing(), 8);
        EXPECT_EQ(grid->verticalSpacing(), 8);
        EXPECT_EQ(grid->contentsMargins(), QMargins());
    }
}

// The check boxes carry the caption as their own text; the swatches take the theme's two sizes;
// a list editor without the library page registered has no inner widget and no value.
TEST_F(PropertyEditorTest, ChecksSwatchesAndAMissingListView)
{
    auto check = make(PropertyEditor::InvertedCheck, QStringLiteral("DetachedAudio"));
    EXPECT_EQ(static_cast<CButton *>(check->editorWidget())->text(), QStringLiteral("Оставить оригинальный звук"));

    auto small = make(PropertyEditor::SmallColorPicker, QStringLiteral("BackColor"));
    auto large = make(PropertyEditor::LargeColorPicker, QStringLiteral("TextColor"));
    EXPECT_EQ(small->editorWidget()->size(), QSize(20, 20));
    EXPECT_EQ(large->editorWidget()->size(), QSize(32, 32));
    // value<QColor>() gives a default, invalid QColor both for an empty variant and for one
    // holding an invalid colour, so either form of "no colour" passes.
    EXPECT_FALSE(small->value().value<QColor>().isValid()) << "a swatch starts without a colour";
    // Without a colour the swatch cannot be clicked either, which is why the dialog test sets one
    // before its click.
    EXPECT_FALSE(small->editorWidget()->isEnabled());

    // The registration is a static setting shared by the whole program, so it has to be cleared
    // before the editor is constructed and restored before the test ends.
    IRepositoryViews::setInstance(nullptr);
    PropertyEditor list(PropertyEditor::Repository, QStringLiteral("TextPreset"));
    EXPECT_EQ(list.editorWidget(), nullptr);
    EXPECT_FALSE(list.value().isValid());
    // Setting a value must be harmless when there is no inner widget to take it: the value stays
    // invalid.
    list.setValue(QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}"));
    EXPECT_FALSE(list.value().isValid());
    // Restores the fixture's views. The checks above are EXPECTs, which do not leave the function
    // when they fail, so this line is still reached.
    IRepositoryViews::setInstance(&views);
}

// Pressing the slider, moving it through three values and releasing: false, true, true. A change
// after the release stands alone again.
TEST_F(PropertyEditorTest, ADragIsOneFreshChangeFollowedByContinuations)
{
    auto editor = make(PropertyEditor::Integer, QStringLiteral("Brightness"));
    editor->setSliderRange(clipPropertyRange(QStringLiteral("Brightness")));
    auto *slider = static_cast<CSlider *>(editor->editorWidget());
    QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
    // Three moves between one press and one release. The handle has to travel far enough for the
    // value to change at each move, as an unchanged value would leave fewer than three reports.
    petest::dragHandle(slider->handle(), {10, 20, 30});
    // The flag is the signal's second argument: false opens an interaction and true continues it.
    // Exactly three entries also show that neither the press nor the release adds a report.
    ASSERT_EQ(petest::insideFlags(reports), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(reports.at(0).at(0).toString(), QStringLiteral("Brightness"));
    EXPECT_EQ(editor->valueLabel()->text(), QString::number(editor->value().toInt()));

    reports.clear();
    // The false flag here shows that the release really closed the drag; had the editor still
    // counted itself inside it, this change would be flagged true.
    editor->setValue(-20);
    EXPECT_EQ(petest::insideFlags(reports), (std::vector<bool>{false}));
    EXPECT_EQ(editor->valueLabel()->text(), QStringLiteral("-20"));
}

// Five wheel notches (or arrow keys) 200 ms apart are one interaction: false, then true four times;
// the burst ends one second after its last step, so a step two seconds later starts a new one.
TEST_F(PropertyEditorTest, WheelAndKeyBurstsEndOneSecondAfterTheLastStep)
{
    for (const bool wheel : {true, false}) {
        SCOPED_TRACE(wheel ? "wheel" : "arrow keys");
        // Time in this test moves by calls to advance, so the limits can be checked to the
        // millisecond without waiting.
        kvtest::ManualClock clock;
        clock.start();
        for (const PropertyEditor::Type type : {PropertyEditor::Integer, PropertyEditor::Duration}) {
            SCOPED_TRACE(type == PropertyEditor::Integer ? "integer slider" : "duration slider");
            auto editor =
                make(type, type == PropertyEditor::Integer ? QStringLiteral("Volume") : QStringLiteral("FadeIn"));
            auto *timer = new petest::ManualBurstTimer(clock);
            // The replacement has to be in place before the first step, so that the burst opened
            // by that step already runs on the manual clock.
            editor->setBurstTimer(timer);
            // The integer kind takes its range through the editor, while the duration kind takes
            // it from its inner widget as times, here 0 to 10 seconds.
            if (type == PropertyEditor::Integer)
                editor->setSliderRange(clipPropertyRange(QStringLiteral("Volume")));
            else
                static_cast<DurationEditor *>(editor->editorWidget())->setRange(Time(0), Time::fromMsecs(10000));
            // CSlider and DurationEditor share this base class, so the single step and the
            // simulated input work on both kinds through one pointer.
            auto *slider = static_cast<QAbstractSlider *>(editor->editorWidget());
            slider->setSingleStep(1);
            QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
            // Captures by reference, so the same call sends a notch or a key press depending on
            // the current round of the outer loop.
            const auto step = [&] {
                if (wheel)
                    petest::wheelNotch(slider);
                else
                    petest::keyStep(slider, Qt::Key_Right);
            };
            // Five steps with four gaps of 200 ms put the last step 800 ms after the first. The
            // wait comes before a step and is skipped for the first, so no time has passed since
            // the last step when the loop ends.
            for (int i = 0; i < 5; ++i) {
                if (i > 0)
                    timer->advance(200);
                step();
            }
            EXPECT_EQ(petest::insideFlags(reports), (std::vector<bool>{false, true, true, true, true}));
            EXPECT_TRUE(timer->isActive());
            // Now 800 + 999 = 1799 ms have passed since the first step. A timer started once at
            // the first step would have run out at 1000 ms, so this shows that each later step
            // restarts it.
            timer->advance(999);
            EXPECT_TRUE(timer->isActive()) << "999 ms after the last step the burst still runs";
            // Adds up to 999 + 1001 = 2000 ms since the last step, well past the one-second limit.
            timer->advance(1001);
            EXPECT_FALSE(timer->isActive());
            // Drops the five earlier reports so that the list below holds just the step that opens
            // the new burst.
            reports.clear();
            step();
            EXPECT_EQ(petest::insideFlags(reports), (std::vector<bool>{false}));
        }
    }
}

// The step sliders go to the step of a value; a value between steps rounds up, one past the last
// step stops at the last. Their label writes the step in its shortest form.
TEST_F(PropertyEditorTest, StepSlidersMapValuesToTheirSteps)
{
    // One value to set, the step expected back from value(), and the text expected in the label.
    struct Case
    {
        PropertyEditor::Type type;
        double given;
        double shown;
        const char *label;
    };
    // Traced through the speed steps: 1.1 lies between 1 and 1.25 and goes up to 1.25; 12 is past
    // the last step and stops at 10; 0.1 is below the first step and goes up to 0.25. Values that
    // are steps themselves, such as 1.5, stay as they are.
    const Case cases[] = {
        {PropertyEditor::SpeedSlider, 1.1, 1.25, "x1.25"},
        {PropertyEditor::SpeedSlider, 12.0, 10.0, "x10"},
        {PropertyEditor::SpeedSlider, 0.25, 0.25, "x0.25"},
        {PropertyEditor::SpeedSlider, 0.1, 0.25, "x0.25"},
        {PropertyEditor::SpeedSlider, 2.5, 3.0, "x3"},
        {PropertyEditor::SpeedSlider, 1.5, 1.5, "x1.5"},
        {PropertyEditor::TextAnimationSpeedSlider, 1.3, 1.5, "x1.5"},
        {PropertyEditor::TextAnimationSpeedSlider, 4.0, 2.0, "x2"},
        {PropertyEditor::TextSizeSlider, 0.5, 0.5, "x0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        // The name stays "Speed" for the three kinds, so the steps must come from the type: 4.0
        // stops at 2 on the text animation slider, although the speed slider goes up to 10.
        auto editor = make(c.type, QStringLiteral("Speed"));
        EXPECT_DOUBLE_EQ(editor->value().toDouble(), 1.0) << "a new step slider stands at x1";
        EXPECT_DOUBLE_EQ(editor->defaultValue().toDouble(), 1.0);
        EXPECT_EQ(editor->valueLabel()->text(), QStringLiteral("x1"));
        editor->setValue(c.given);
        // Reads back the step and not the number given: after 1.1 the editor holds 1.25, so the
        // value set is not kept beside the slider.
        EXPECT_DOUBLE_EQ(editor->value().toDouble(), c.shown);
        EXPECT_EQ(editor->valueLabel()->text(), QLatin1String(c.label));
    }
    auto speed = make(PropertyEditor::SpeedSlider, QStringLiteral("Speed"));
    // The slider works on step indexes and not on speeds: positions 0 to 11 stand for twelve
    // steps, the last of them x10. Adding or removing a step changes this number.
    EXPECT_EQ(static_cast<CSlider *>(speed->editorWidget())->maximum(), 11);
    auto text = make(PropertyEditor::TextSizeSlider, QStringLiteral("TextSize"));
    EXPECT_EQ(static_cast<CSlider *>(text->editorWidget())->maximum(), 5);
}

// The caption table, with the fallback for a name it does not know.
TEST_F(PropertyEditorTest, CaptionsFollowTheTableAndUnknownNamesAskForATranslation)
{
    // Captions are not unique: Speed shares its text with TextAnimationSpeed, and
    // FrameScaleStrategy with TextSize, so a caption cannot serve to find a property.
    const std::pair<const char *, const char *> captions[] = {
        {"Brightness", "Яркость"},
        {"Contrast", "Контрастность"},
        {"Saturation", "Насыщенность"},
        {"Opacity", "Прозрачность"},
        {"Hue", "Цветовой тон"},
        {"Speed", "Скорость воспроизведения"},
        {"Volume", "Громкость"},
        {"FadeIn", "Плавное появление"},
        {"FadeOut", "Плавное затухание"},
        {"Loop", "Зациклить звук"},
        {"SmartAudioFade", "Подстроить добавленное аудио под исходный звук"},
        {"DetachedAudio", "Оставить оригинальный звук"},
        {"BlurBackground", "Размытый фон"},
        {"TextAnimationSpeed", "Скорость воспроизведения"},
        {"FrameScaleStrategy", "Размер"},
        {"Html", "Текст"},
        {"TextPosition", "Положение"},
        {"TextSize", "Размер"},
        {"TextColor", "Цвет текста"},
        {"BackColor", "Цвет фона"},
        {"FontFamily", "Шрифт"},
        {"Reverse", "Обратное воспроизведение"},
        {"Autolevels", "Автокоррекция цвета"},
        {"FreeRotate", "Наклон"},
        {"Muted", "Muted < Translate this!"},
    };
    // The names are plain ASCII and fit QLatin1String, but the captions are Cyrillic in UTF-8 and
    // would be garbled by it, hence fromUtf8.
    for (const auto &entry : captions)
        EXPECT_EQ(PropertyEditor::captionFor(QLatin1String(entry.first)), QString::fromUtf8(entry.second))
            << entry.first;
    // The fallback text also has to reach the label of a built editor, beyond being returned by
    // the static function.
    auto unknown = make(PropertyEditor::Integer, QStringLiteral("Muted"));
    EXPECT_EQ(unknown->captionLabel()->text(), QStringLiteral("Muted < Translate this!"));
}

// The icon table names our own pictures: each is an SVG in the resources that draws something, and
// the slider shows it tinted in the theme's text colour. Other names get no icon.
TEST_F(PropertyEditorTest, IconsAreOurOwnPicturesTintedInTheTextColour)
{
    // Volume, FadeIn and FadeOut share one picture, so that file is loaded and drawn three times
    // here.
    const std::pair<const char *, const char *> icons[] = {
        {"Brightness", ":/svg/prop-brightness.svg"},
        {"Contrast", ":/svg/prop-contrast.svg"},
        {"Saturation", ":/svg/prop-saturation.svg"},
        {"Opacity", ":/svg/prop-opacity.svg"},
        {"Hue", ":/svg/prop-hue.svg"},
        {"Speed", ":/svg/prop-speed.svg"},
        {"Volume", ":/svg/prop-volume.svg"},
        {"FadeIn", ":/svg/prop-volume.svg"},
        {"FadeOut", ":/svg/prop-volume.svg"},
        {"TextAnimationSpeed", ":/svg/prop-textanimation-speed.svg"},
        {"TextSize", ":/svg/prop-textsize.svg"},
        {"FreeRotate", ":/svg/prop-freerotate.svg"},
    };
    for (const auto &entry : icons) {
        SCOPED_TRACE(entry.first);
        const QString path = QLatin1String(entry.second);
        EXPECT_EQ(PropertyEditor::iconFor(QLatin1String(entry.first)), path);
        QSvgRenderer svg(path);
        // A path missing from the resources also fails here, since the renderer is then not valid.
        ASSERT_TRUE(svg.isValid());
        QImage drawn(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels. Clearing it to transparent is what lets the alpha
        // count below measure the drawing alone.
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        svg.render(&painter);
        // Painting has to be finished before the pixels are read.
        painter.end();
        // Counts pixels more than half opaque, so faint antialiased edges are left out. The limit
        // of 40 is 2.5 percent of the 1600 pixels, enough to reject a file that parses but draws
        // nothing.
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 128;
        EXPECT_GT(inked, 40) << "the picture has visible strokes";
    }
    // In Qt a null string equals an empty one, so iconFor may return either for a name without an
    // icon.
    EXPECT_EQ(PropertyEditor::iconFor(QStringLiteral("Loop")), QString());

    auto editor = make(PropertyEditor::Integer, QStringLiteral("Hue"));
    CWidgetIcon *icon = editor->iconWidget();
    EXPECT_EQ(icon->contentsMargins(), QMargins(7, 1, 0, 0));
    const QImage shown = themetest::picture(*icon, Qt::black);
    // The match is near and not exact, because the soft edges of the strokes blend with the
    // background and miss the pure text colour.
    int tinted = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            tinted += themetest::nearColor(shown.pixelColor(x, y), theme().textColor(), 24);
    EXPECT_GT(tinted, 10) << "the icon is painted in the text colour";
}

// Value texts: an integer with the property's suffix, a time in the player's clock form.
TEST_F(PropertyEditorTest, ValueLabelsShowTheValueWithItsSuffix)
{
    auto volume = make(PropertyEditor::Integer, QStringLiteral("Volume"));
    volume->setSliderRange(clipPropertyRange(QStringLiteral("Volume")));
    // No value has been set yet; the 100 comes from the default in the range, and the percent sign
    // from the property's own suffix.
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("100%")) << "the default is shown";
    volume->setValue(150);
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("150%"));
    volume->valueLabel()->setSuffix(QStringLiteral(" dB"));
    EXPECT_EQ(volume->valueLabel()->text(), QStringLiteral("150 dB")) << "a new suffix shows the same number";

    auto brightness = make(PropertyEditor::Integer, QStringLiteral("Brightness"));
    brightness->setSliderRange(clipPropertyRange(QStringLiteral("Brightness")));
    brightness->setValue(40);
    EXPECT_EQ(brightness->valueLabel()->text(), QStringLiteral("40"));
    // Reserving room for a wide text keeps the label's column from growing as digits, a sign or a
    // suffix appear, which would otherwise resize the slider beside it.
    const int wide = QFontMetrics(brightness->valueLabel()->font()).horizontalAdvance(QStringLiteral("+999%"));
    EXPECT_GE(brightness->valueLabel()->minimumWidth(), wide);

    auto fade = make(PropertyEditor::Duration, QStringLiteral("FadeOut"));
    static_cast<DurationEditor *>(fade->editorWidget())->setRange(Time(0), Time::fromMsecs(10000));
    fade->setValue(QVariant::fromValue(Time::fromMsecs(2500)));
    // The label's text is HTML, so it goes through a document to get the text a user reads. Spaces
    // are removed before comparing, which leaves 00:02.5 for 2500 ms.
    QTextDocument shown;
    shown.setHtml(fade->valueLabel()->text());
    EXPECT_EQ(shown.toPlainText().remove(QLatin1Char(' ')), QStringLiteral("00:02.5"));
    // Looks in the raw markup, since the plain text has lost the colours. Qt reads the eight
    // digits as alpha first: 66 hex is 102 of 255, so white at 40 percent.
    EXPECT_TRUE(fade->valueLabel()->text().contains(QStringLiteral("#66ffffff"))) << "the tenths are paler";
    EXPECT_EQ(fade->value().value<Time>(), Time::fromMsecs(2500));
}

// The slider range: limits, steps and the default, shown and kept, without a report.
TEST_F(PropertyEditorTest, SliderRangeSetsTheDefaultSilently)
{
    auto editor = make(PropertyEditor::Integer, QStringLiteral("Hue"));
    QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
    // The braces give the minimum, the default and the maximum in that order, and end with the
    // page step; the default stands between the two limits.
    editor->setSliderRange({0, 0, 360, 1, 10});
    auto *slider = static_cast<CSlider *>(editor->editorWidget());
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 360);
    EXPECT_EQ(slider->pageStep(), 10);
    // This second range moves the value from 0 to 25, a real change, so the report count of zero
    // below shows that the default is applied silently and not merely that nothing moved.
    editor->setSliderRange({-100, 25, 100, 1, 10});
    EXPECT_EQ(editor->value().toInt(), 25);
    EXPECT_EQ(editor->defaultValue().toInt(), 25);
    EXPECT_EQ(editor->valueLabel()->text(), QStringLiteral("25"));
    EXPECT_EQ(reports.count(), 0);

    auto check = make(PropertyEditor::Check, QStringLiteral("Loop"));
    check->setSliderRange({0, 1, 5, 1, 1});
    EXPECT_FALSE(check->defaultValue().isValid()) << "not a slider: nothing happens";
}

// An inverted check given false shows a ticked box; the user unticking it reports true. Set values
// of check boxes arrive one event-loop turn later.
TEST_F(PropertyEditorTest, InvertedCheckShowsTheOppositeOfItsValue)
{
    auto editor = make(PropertyEditor::InvertedCheck, QStringLiteral("DetachedAudio"));
    auto *box = static_cast<CButton *>(editor->editorWidget());
    QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
    editor->setValueSilently(false);
    // The tick is applied on a later turn of the event loop, so reading the box before this would
    // show its old state.
    petest::settle();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(editor->value().toBool());
    // The silence has to hold until the deferred change happens, not just until setValueSilently
    // returns.
    EXPECT_EQ(reports.count(), 0) << "silent also on the next turn";
    // The box is ticked at this point, so the click unticks it, and the inverted value goes from
    // false to true.
    kvtest::userClick(box);
    petest::settle();
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(reports.count(), 1);
    EXPECT_TRUE(editor->value().toBool());

    auto plain = make(PropertyEditor::Check, QStringLiteral("Loop"));
    QSignalSpy plainReports(plain.get(), &PropertyEditor::valueChanged);
    plain->setValue(true);
    // Together with the count of 1 below, this shows that setValue on a check box returns before
    // its report: a caller cannot rely on the signal having been sent by then.
    EXPECT_EQ(plainReports.count(), 0) << "not yet: the box reports on the next turn";
    petest::settle();
    EXPECT_EQ(plainReports.count(), 1);
    EXPECT_TRUE(plain->value().toBool());
}

// Silent and reported changes of the value kinds, and the neutral value for one that does not convert.
TEST_F(PropertyEditorTest, SetValueReportsAndSetValueSilentlyDoesNot)
{
    auto position = make(PropertyEditor::Position, QStringLiteral("TextPosition"));
    QSignalSpy positionReports(position.get(), &PropertyEditor::valueChanged);
    // Silent means without a report, not without effect: the button must still follow, and the one
    // for the centre must be off.
    position->setValueSilently(QVariant::fromValue(ClipProperties::Position_RightBottom));
    auto *grid = static_cast<PositionEditor *>(position->editorWidget());
    EXPECT_TRUE(grid->button(ClipProperties::Position_RightBottom)->isChecked());
    EXPECT_FALSE(grid->button(ClipProperties::Position_Center)->isChecked());
    EXPECT_EQ(positionReports.count(), 0);
    position->setValue(QVariant::fromValue(ClipProperties::Position_LeftTop));
    EXPECT_EQ(positionReports.count(), 1);
    EXPECT_EQ(position->value().value<ClipProperties::PositionEnum>(), ClipProperties::Position_LeftTop);

    auto rotate = make(PropertyEditor::RotateFlip, QStringLiteral("RotateFlip"));
    // Sets the angle and one flip together, so the comparison below fails if the editor drops
    // either of them.
    ClipProperties::RotateFlipStruct turned;
    turned.angle = 90;
    turned.vFlip = true;
    rotate->setValue(QVariant::fromValue(turned));
    EXPECT_EQ(rotate->value().value<ClipProperties::RotateFlipStruct>(), turned);
    // Connected after the first value, so the count below belongs to the failed conversion alone.
    QSignalSpy rotateReports(rotate.get(), &PropertyEditor::valueChanged);
    // A variant that does not convert resets the editor to the neutral value and does not leave
    // the old one standing. As that differs from the 90 degree turn, it counts as a change and is
    // reported once.
    rotate->setValue(QStringLiteral("not a rotation"));
    EXPECT_EQ(rotate->value().value<ClipProperties::RotateFlipStruct>(), ClipProperties::RotateFlipStruct());
    EXPECT_EQ(rotateReports.count(), 1);

    auto strategy = make(PropertyEditor::FrameScaleStrategy, QStringLiteral("FrameScaleStrategy"));
    // Crop goes in first so that the fall back to Fit below is visible as a change and cannot pass
    // merely because Fit was there already.
    strategy->setValue(QVariant::fromValue(Enums::Crop));
    EXPECT_EQ(strategy->value().value<Enums::FrameScaleStrategy>(), Enums::Crop);
    strategy->setValue(QStringLiteral("?"));
    EXPECT_EQ(strategy->value().value<Enums::FrameScaleStrategy>(), Enums::Fit);

    auto fade = make(PropertyEditor::Duration, QStringLiteral("FadeIn"));
    static_cast<DurationEditor *>(fade->editorWidget())->setRange(Time(0), Time::fromMsecs(10000));
    // Three seconds first, for the same reason: the zero below must come from the failed
    // conversion and not from an untouched editor.
    fade->setValue(QVariant::fromValue(Time::fromMsecs(3000)));
    fade->setValue(QStringLiteral("later"));
    EXPECT_EQ(fade->value().value<Time>(), Time(0));

    auto color = make(PropertyEditor::LargeColorPicker, QStringLiteral("TextColor"));
    QSignalSpy colorReports(color.get(), &PropertyEditor::valueChanged);
    color->setValueSilently(QColor(Qt::red));
    EXPECT_EQ(color->value().value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(colorReports.count(), 0);
    color->setValue(QColor(Qt::blue));
    EXPECT_EQ(colorReports.count(), 1);

    auto text = make(PropertyEditor::PlainText, QStringLiteral("Html"));
    QSignalSpy textReports(text.get(), &PropertyEditor::valueChanged);
    text->setValue(QStringLiteral("Привет"));
    // The string comes back exactly as given, not wrapped in the markup of a rich text document,
    // although the property is named Html.
    EXPECT_EQ(text->value().toString(), QStringLiteral("Привет"));
    EXPECT_EQ(textReports.count(), 1);
}

// The list kind: its items from a repository, the current one by uuid, a change of the current item
// reported; the registered views retranslate and restyle it.
TEST_F(PropertyEditorTest, ListKindShowsTheRepositoryItemsByUuid)
{
    auto editor = make(PropertyEditor::Repository, QStringLiteral("TextPreset"));
    auto *view = static_cast<QListView *>(editor->editorWidget());
    EXPECT_EQ(view->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // Ignored makes the layout disregard the view's height hint and give it as much height as it
    // can.
    EXPECT_EQ(view->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    EffectRepository effects;
    editor->setRepository(&effects);
    // Fatal, because the row count is read through the model on the next line.
    ASSERT_NE(view->model(), nullptr);
    EXPECT_GT(view->model()->rowCount(), 1) << "the shipped effects are listed";
    QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
    const QString noEffect = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
    // The comparison below is case-sensitive, so value() must return the uuid in the same
    // upper-case spelling in which it was set.
    const QString random = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");
    editor->setValue(noEffect);
    EXPECT_EQ(editor->value().toString(), noEffect);
    editor->setValue(random);
    EXPECT_EQ(editor->value().toString(), random);
    // Both calls above moved the current item, giving two reports; the silent change that follows
    // must leave the count at two.
    EXPECT_EQ(reports.count(), 2);
    editor->setValueSilently(noEffect);
    EXPECT_EQ(editor->value().toString(), noEffect);
    EXPECT_EQ(reports.count(), 2);

    // Building the editor may already have retranslated the view, so the check is on the
    // difference. The style count is compared with 1 outright, so construction and showing must
    // not have applied the style through these views.
    const int retranslations = views.retranslations;
    editor->retranslate();
    editor->applyStyle();
    EXPECT_EQ(views.retranslations, retranslations + 1);
    EXPECT_EQ(views.styleApplications, 1);
}

// The page: the theme's margins, one vertical column or a row of equal columns.
TEST_F(PropertyEditorTest, PagesLayTheirEditorsInColumns)
{
    PropertyPage twoColumns(2);
    twoColumns.setTitle(QStringLiteral("Основные настройки"));
    EXPECT_EQ(twoColumns.title(), QStringLiteral("Основные настройки"));
    EXPECT_EQ(twoColumns.contentsMargins(), QMargins(22, 22, 8, 0));
    auto *row = qobject_cast<QHBoxLayout *>(twoColumns.layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 23);
    ASSERT_NE(twoColumns.column(0), nullptr);
    ASSERT_NE(twoColumns.column(1), nullptr);
    // An index outside the columns gives null on either side, so callers can test the result in
    // place of the index.
    EXPECT_EQ(twoColumns.column(2), nullptr);
    EXPECT_EQ(twoColumns.column(-1), nullptr);
    EXPECT_EQ(twoColumns.column(1)->spacing(), 16);
    // Equal stretch factors are what make the two columns share the width evenly.
    EXPECT_EQ(row->stretch(0), 1);
    EXPECT_EQ(row->stretch(1), 1);

    PropertyPage vertical(0);
    auto *column = qobject_cast<QVBoxLayout *>(vertical.layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->spacing(), 16);
    // A vertical page has no column layouts to hand out, not even column 0: its own layout is the
    // single column.
    EXPECT_EQ(vertical.column(0), nullptr);

    // Two equal columns: editors in each get the same width.
    twoColumns.resize(600, 300);
    // The page is passed as the parent and so deletes both editors when it goes out of scope.
    auto *left = new PropertyEditor(PropertyEditor::Integer, QStringLiteral("Brightness"), &twoColumns);
    auto *right = new PropertyEditor(PropertyEditor::Integer, QStringLiteral("FreeRotate"), &twoColumns);
    twoColumns.column(0)->addWidget(left);
    twoColumns.column(1)->addWidget(right);
    twoColumns.show();
    petest::settle();
    // With margins 22 and 8 and a gap of 23, a width of 600 leaves 600 - 30 - 23 = 547 pixels.
    // That is odd, so the columns get 273 and 274.
    EXPECT_LE(std::abs(left->width() - right->width()), 1) << "an odd pixel left over goes to one column";
    // The page's left margin alone: the column inside adds no margin of its own.
    EXPECT_EQ(left->x(), 22);
}

// A click on the swatch opens Qt's colour dialog with the current colour, over the editor's window
// (with Qt's own title: none is given); the colour the user accepts is shown and reported once, a cancel changes
// nothing.
TEST_F(PropertyEditorTest, ClickingTheSwatchOpensTheColourDialog)
{
    QWidget window;
    window.resize(300, 100);
    auto *editor = new PropertyEditor(PropertyEditor::LargeColorPicker, QStringLiteral("TextColor"), &window);
    editor->setValueSilently(QColor(0x20, 0x40, 0x60));
    window.show();
    petest::settle();
    QSignalSpy reports(editor, &PropertyEditor::valueChanged);

    // The order matters. The cancelled round leaves the first colour in place, so both rounds
    // expect the same colour to be offered; accepting first would offer the new colour in the
    // second round. The spy is not cleared, so the expected counts of 0 and then 1 are running
    // totals.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        QColor offered;
        QWidget *parent = nullptr;
        // The user's answer, given inside the dialog's own event loop once it is up; looked for on
        // each turn of the event loop (a bounded number of turns), not after a time.
        int turnsLeft = 1000;
        // A std::function, because the lambda has to name itself to queue another try while the
        // dialog is not up.
        std::function<void()> answer = [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (--turnsLeft > 0)
                    QTimer::singleShot(0, answer);
                return;
            }
            offered = dialog->currentColor();
            parent = dialog->parentWidget();
            // The colour is picked in both rounds, so the cancelled one shows that a choice made
            // in the dialog is dropped on reject.
            dialog->setCurrentColor(QColor(0xF2, 0x9E, 0x4C));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        };
        // Has to be queued before the click: the click does not return until the dialog closes, so
        // a line after it would come too late to answer.
        QTimer::singleShot(0, answer);
        kvtest::userClick(editor->editorWidget());
        petest::settle();
        EXPECT_EQ(offered, QColor(0x20, 0x40, 0x60));
        // The parent must be the top-level window and not the editor, though the click lands
        // inside the editor.
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(editor->value().value<QColor>(), accept ? QColor(0xF2, 0x9E, 0x4C) : QColor(0x20, 0x40, 0x60));
        EXPECT_EQ(reports.count(), accept ? 1 : 0);
    }
}

// The speed slider reports only where the user lets go; while the handle moves, its label follows.
TEST_F(PropertyEditorTest, SpeedSliderReportsOnReleaseAndItsLabelFollowsTheDrag)
{
    auto editor = make(PropertyEditor::SpeedSlider, QStringLiteral("Speed"));
    auto *slider = static_cast<CSlider *>(editor->editorWidget());
    QWidget *handle = slider->handle();
    QSignalSpy reports(editor.get(), &PropertyEditor::valueChanged);
    const QPoint start(handle->width() / 2, handle->height() / 2);
    petest::sendMouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // For a move, Qt reports no causing button and lists the held ones separately. The release
    // below is the reverse: the left button causes it and none is held any more.
    petest::sendMouse(handle, QEvent::MouseMove, start + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    // The position under the handle, read during the drag. It is an index into the speed steps, as
    // its use below shows.
    const int movedTo = slider->sliderPosition();
    // Index 3 is the x1 step where a new slider stands. Fatal, because without movement there
    // would be no change to report and the rest would show nothing.
    ASSERT_NE(movedTo, 3) << "the handle left x1";
    EXPECT_EQ(reports.count(), 0);
    // The expected text is computed from the step reached, since where 60 pixels lead depends on
    // the slider's width. Formatting through arg writes 1.25 as 1.25 and 10 as 10, without padding
    // zeros.
    EXPECT_EQ(editor->valueLabel()->text(), QStringLiteral("x%1").arg(clipSpeedSteps().at(movedTo)));
    petest::sendMouse(handle, QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(reports.count(), 1);
    // The one report carries false, since the moves before it were not reported and there is
    // nothing for it to continue. This differs from the integer slider, which reports during the
    // drag.
    EXPECT_FALSE(reports.at(0).at(1).toBool());
    EXPECT_DOUBLE_EQ(editor->value().toDouble(), clipSpeedSteps().at(movedTo));
}
