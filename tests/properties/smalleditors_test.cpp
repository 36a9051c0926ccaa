// The small editors inside the property editor, on Qt's offscreen platform under the editor's theme:
// rotation with flips, the position grid, fit or crop, the colour swatch as a user sees it, the
// duration slider, and the text box whose empty history leaves Undo to the project.
#include "properties/colorbutton.h"
#include "properties/durationeditor.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/positioneditor.h"
#include "properties/rotateflipeditor.h"
#include "properties/texteditor.h"

#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/properties/propertyeditortesting.h"
#include "tests/support/userclick.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/imainwindowstate.h"
#include "widgets/undohandler.h"

#include <QGridLayout>
#include <QTest>
#include <QUndoStack>
#include <QUuid>

#include <memory>

namespace {

using RotateFlip = ClipProperties::RotateFlipStruct;

// Stores the angle exactly as given, so a test can hand the editor values such as 450 or -90;
// comparing against a whole struct checks the angle and both flips at once.
RotateFlip rotation(int angle, bool hFlip = false, bool vFlip = false)
{
    RotateFlip value;
    value.angle = angle;
    value.hFlip = hFlip;
    value.vFlip = vFlip;
    return value;
}

class SmallEditorsTest : public themetest::ThemeTest
{
protected:
    // Each call builds a fresh editor owned by the caller, so no state passes from one case to the
    // next. The size is the larger of the hint and 200 by 40 in each direction: a hint of 120 by
    // 60 gives 200 by 60. Events are processed after show(), so the layout is in place before a
    // test clicks or sends keys.
    template<class Editor> std::unique_ptr<Editor> shown()
    {
        auto editor = std::make_unique<Editor>();
        editor->resize(editor->sizeHint().expandedTo(QSize(200, 40)));
        editor->show();
        petest::settle();
        return editor;
    }
};

// A main window on an editing page, as the undo handler asks it.
class EditingWindow : public IMainWindowState
{
public:
    UiEnums::Page currentPage() const override { return UiEnums::Prop_Text; }
    // No clip is selected and the snapshot call does nothing, so an undo seen in the test can only
    // show in the document and the text box.
    DocClipPtr currentClip() const override { return DocClipPtr(); }
    void applyUiSnapshot(const DocClipPtr &, UiEnums::Page) override {}
    QMetaObject::Connection connectCurrentPageChanged(QObject *, std::function<void(UiEnums::Page)>) override
    {
        // An unconnected handle: the page is fixed for the whole test, so there is no change to
        // announce and the callback is dropped.
        return QMetaObject::Connection();
    }
};

} // namespace

// The rotate buttons step by a quarter turn, the other way while exactly one flip is on; the angle
// stays in 0..359, also when it was set outside.
TEST_F(SmallEditorsTest, RotationStepsFollowTheFlips)
{
    struct Case
    {
        const char *name;
        RotateFlip start;
        bool right;
        // The angle expected after each click; the length of the list is therefore also the number
        // of clicks and of reports expected.
        std::vector<int> angles;
    };
    // One flip reverses the step: right from 90 with the vertical flip gives 90 - 90 = 0. Two
    // flips cancel out, so left from 0 gives -90, wrapped to 270. Angles outside the range are
    // wrapped as well: 450 counts as 90 and a step right gives 180, while -90 counts as 270 and a
    // step left gives 180.
    const Case cases[] = {
        {"right four times", rotation(0), true, {90, 180, 270, 0}},
        {"left twice", rotation(0), false, {270, 180}},
        {"right with the horizontal flip", rotation(0, true), true, {270, 180}},
        {"right with the vertical flip", rotation(90, false, true), true, {0}},
        {"left with both flips", rotation(0, true, true), false, {270}},
        {"right from an angle set outside the range", rotation(450), true, {180}},
        {"left from a negative angle", rotation(-90), false, {180}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = shown<RotateFlipEditor>();
        editor->setValue(c.start);
        EXPECT_EQ(editor->flipHorizontallyButton()->isChecked(), c.start.hFlip);
        EXPECT_EQ(editor->flipVerticallyButton()->isChecked(), c.start.vFlip);
        // Created after setValue, so the report of the starting value is not counted among those
        // of the clicks.
        QSignalSpy changes(editor.get(), &RotateFlipEditor::valueChanged);
        for (int angle : c.angles) {
            kvtest::userClick(c.right ? editor->rotateRightButton() : editor->rotateLeftButton());
            petest::settle();
            // The flips are part of the comparison, so a rotation that disturbed them would fail
            // here too.
            EXPECT_EQ(editor->value(), rotation(angle, c.start.hFlip, c.start.vFlip));
        }
        EXPECT_EQ(changes.count(), int(c.angles.size()));
    }
}

// A flip button sets its flip; setValue sets the flip buttons silently and reports only a change.
TEST_F(SmallEditorsTest, FlipsFollowTheirButtonsAndSetValueReportsOnlyChanges)
{
    auto editor = shown<RotateFlipEditor>();
    QSignalSpy changes(editor.get(), &RotateFlipEditor::valueChanged);
    kvtest::userClick(editor->flipHorizontallyButton());
    petest::settle();
    EXPECT_EQ(editor->value(), rotation(0, true, false));
    kvtest::userClick(editor->flipVerticallyButton());
    petest::settle();
    // The second flip adds to the first instead of replacing it, unlike the options of an
    // exclusive group.
    EXPECT_EQ(editor->value(), rotation(0, true, true));
    EXPECT_EQ(changes.count(), 2);

    changes.clear();
    editor->setValue(rotation(0, true, true));
    EXPECT_EQ(changes.count(), 0);
    // The angle and both flips change in this one call, yet it must give one report, not one for
    // each field.
    editor->setValue(rotation(180));
    EXPECT_EQ(changes.count(), 1);
    // Toggles may arrive through the event queue, so the count is checked again afterwards; a
    // report caused by unchecking the buttons could still come at this point.
    petest::settle();
    EXPECT_FALSE(editor->flipHorizontallyButton()->isChecked());
    EXPECT_FALSE(editor->flipVerticallyButton()->isChecked());
    EXPECT_EQ(changes.count(), 1) << "unchecking the buttons is not a user's flip";

    EXPECT_EQ(editor->rotateLeftButton()->toolTip(), QStringLiteral("Повернуть влево"));
    EXPECT_EQ(editor->rotateRightButton()->toolTip(), QStringLiteral("Повернуть вправо"));
    EXPECT_EQ(editor->flipHorizontallyButton()->toolTip(), QStringLiteral("Отразить слева направо"));
    EXPECT_EQ(editor->flipVerticallyButton()->toolTip(), QStringLiteral("Отразить сверху вниз"));
}

// Nine cells row by row; the centre at first; setValue reports only another position; a click
// reports the cell's position.
TEST_F(SmallEditorsTest, PositionGridReportsOtherPositionsOnce)
{
    auto editor = shown<PositionEditor>();
    EXPECT_EQ(editor->value(), ClipProperties::Position_Center);
    auto *grid = qobject_cast<QGridLayout *>(editor->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->verticalSpacing(), 11);
    EXPECT_EQ(grid->horizontalSpacing(), 18);
    // The cast relies on the enum numbering the cells from 1 to 9 along the rows. Position 6, for
    // example, belongs in row 5 / 3 = 1 and column 5 % 3 = 2, both counted from zero.
    for (int position = 1; position <= 9; ++position) {
        // A button that is not in the grid leaves these values untouched, and a row or column of
        // -1 matches no expected cell.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(editor->button(ClipProperties::PositionEnum(position))), &row, &column,
                              &rowSpan, &columnSpan);
        EXPECT_EQ(row, (position - 1) / 3) << position;
        EXPECT_EQ(column, (position - 1) % 3) << position;
    }

    QSignalSpy changes(editor.get(), &PositionEditor::positionChanged);
    editor->setValue(ClipProperties::Position_Center);
    EXPECT_EQ(changes.count(), 0);
    editor->setValue(ClipProperties::Position_RigthCenter);
    // Must stop the test on failure, because the next line reads the first report and would go out
    // of range in an empty spy.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<ClipProperties::PositionEnum>(), ClipProperties::Position_RigthCenter);
    petest::settle();
    EXPECT_EQ(changes.count(), 1) << "the group's own toggle stays silent";
    EXPECT_TRUE(editor->button(ClipProperties::Position_RigthCenter)->isChecked());
    EXPECT_FALSE(editor->button(ClipProperties::Position_Center)->isChecked());

    changes.clear();
    // Here the change starts from the button, not from setValue, so the report, its argument and
    // the stored value all have to follow from the toggle.
    kvtest::userClick(editor->button(ClipProperties::Position_LeftBottom));
    petest::settle();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<ClipProperties::PositionEnum>(), ClipProperties::Position_LeftBottom);
    EXPECT_EQ(editor->value(), ClipProperties::Position_LeftBottom);
}

// setValue checks the option silently; a click on the other option reports once; a click on the
// checked option keeps it checked.
TEST_F(SmallEditorsTest, FitOrCropKeepsExactlyOneOptionChecked)
{
    auto editor = shown<FrameScaleStrategyEditor>();
    EXPECT_EQ(editor->fitButton()->text(), QStringLiteral("Вписать в размер"));
    EXPECT_EQ(editor->cropButton()->text(), QStringLiteral("Кадрировать"));
    EXPECT_LT(editor->fitButton()->y(), editor->cropButton()->y()) << "Fit above Crop";
    // Already listening before setValue, so the zero count below does prove that setting an option
    // is silent.
    QSignalSpy changes(editor.get(), &FrameScaleStrategyEditor::valueChanged);
    editor->setValue(Enums::Crop);
    // Checked before events are processed: the buttons must show the new option as soon as
    // setValue returns.
    EXPECT_TRUE(editor->cropButton()->isChecked());
    EXPECT_FALSE(editor->fitButton()->isChecked());
    petest::settle();
    EXPECT_EQ(changes.count(), 0);

    kvtest::userClick(editor->fitButton());
    petest::settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor->value(), Enums::Fit);
    EXPECT_FALSE(editor->cropButton()->isChecked());

    // Fit is already checked, so the count stays at 1; a second report or an unchecked button
    // would mean that the click had toggled the option off.
    kvtest::userClick(editor->fitButton());
    petest::settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(editor->fitButton()->isChecked());
    EXPECT_EQ(editor->value(), Enums::Fit);
}

// What a user sees of the swatch: the colour itself, a checkerboard for transparent, a crossed frame
// for none (and a disabled button), and the hover frames.
TEST_F(SmallEditorsTest, ColourSwatchShowsTheColourCheckerboardOrCross)
{
    const QColor grey(219, 219, 219);
    // Differs from every colour the swatch paints, so a pixel of this colour in a picture means
    // that nothing was drawn there.
    const QColor backdrop(0x10, 0x30, 0x50);
    ColorButton swatch(QColor(0x20, 0xC0, 0x40), QSize(20, 20));
    swatch.show();
    petest::settle();
    EXPECT_TRUE(swatch.isEnabled());
    EXPECT_EQ(swatch.toolTip(), QStringLiteral("#20c040"));
    EXPECT_EQ(swatch.size(), QSize(20, 20));
    EXPECT_EQ(swatch.cursor().shape(), Qt::PointingHandCursor);
    showLook(swatch.stateAnimation(), themetest::Look::Normal);
    // The fractional ratio makes the 20 by 20 swatch cover 30 by 30 device pixels; points near two
    // corners and in the middle show that the fill reaches across it at both scales.
    for (double ratio : {1.0, 1.5}) {
        SCOPED_TRACE(ratio);
        const QImage plain = themetest::picture(swatch, backdrop, ratio);
        for (const QPoint at : {QPoint(2, 2), QPoint(10, 10), QPoint(17, 17)})
            EXPECT_TRUE(themetest::nearColor(themetest::pixelAt(plain, at.x(), at.y()), QColor(0x20, 0xC0, 0x40)))
                << at.x() << "," << at.y();
    }

    QSignalSpy changes(&swatch, &ColorButton::colorChanged);
    // Set twice on purpose: the second call brings no new colour and must add no report.
    swatch.setColor(Qt::transparent);
    swatch.setColor(Qt::transparent);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(swatch.isEnabled());
    // The four inner points below lie in neighbouring squares two by two: (3, 3) and (8, 8) are
    // grey, (8, 3) and (3, 8) white, which plain stripes could not satisfy.
    const QImage board = themetest::picture(swatch, backdrop);
    EXPECT_EQ(themetest::pixelAt(board, 0, 0), grey) << "the frame";
    EXPECT_EQ(themetest::pixelAt(board, 3, 3), grey) << "first square of the first row";
    EXPECT_EQ(themetest::pixelAt(board, 8, 3), QColor(Qt::white));
    EXPECT_EQ(themetest::pixelAt(board, 3, 8), QColor(Qt::white)) << "the second row is shifted";
    EXPECT_EQ(themetest::pixelAt(board, 8, 8), grey);

    // An invalid QColor stands for no colour and is distinct from transparent, which is a valid
    // colour and leaves the button enabled.
    swatch.setColor(QColor());
    EXPECT_FALSE(swatch.isEnabled());
    // Set by hand because the button has just been disabled, and the frame is compared with its
    // exact grey below.
    swatch.stateAnimation()->setDisabledProgress(0.0);
    const QImage cross = themetest::picture(swatch, backdrop);
    EXPECT_EQ(themetest::pixelAt(cross, 0, 10), grey) << "the frame";
    // The middle gets a wide tolerance of 60 per channel, unlike the frame, which must match
    // exactly.
    EXPECT_TRUE(themetest::nearColor(themetest::pixelAt(cross, 10, 10), grey, 60)) << "the diagonals cross";
    EXPECT_EQ(themetest::pixelAt(cross, 10, 4), backdrop) << "nothing between the diagonals";

    // Black keeps the fill apart from both greys of the hover frames; the middle must still be
    // black, so hovering changes only the border.
    swatch.setColor(QColor(Qt::black));
    showLook(swatch.stateAnimation(), themetest::Look::Hover);
    const QImage hovered = themetest::picture(swatch, backdrop);
    EXPECT_EQ(themetest::pixelAt(hovered, 0, 10), QColor(100, 100, 100)) << "outer hover frame";
    EXPECT_EQ(themetest::pixelAt(hovered, 1, 10), QColor(180, 180, 180)) << "inner hover frame";
    EXPECT_EQ(themetest::pixelAt(hovered, 10, 10), QColor(Qt::black));
}

// The duration slider reports every change of its time, set or dragged, once.
TEST_F(SmallEditorsTest, DurationSliderReportsChangedTimes)
{
    auto editor = shown<DurationEditor>();
    EXPECT_EQ(editor->value(), Time(0));
    // Set before the spy exists, so only the changes of the value below are counted; 1500 ms lies
    // inside the range and is not clamped.
    editor->setRange(Time(0), Time::fromMsecs(4000));
    QSignalSpy changes(editor.get(), &DurationEditor::durationChanged);
    editor->setValue(Time::fromMsecs(1500));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor->value(), Time::fromMsecs(1500));
    editor->setValue(Time::fromMsecs(1500));
    EXPECT_EQ(changes.count(), 1);
    // End jumps to the top of the range, from 1500 to 4000 ms, which is one change and so one more
    // report.
    petest::keyStep(editor.get(), Qt::Key_End);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(editor->value(), Time::fromMsecs(4000));
}

// A new text leaves nothing to undo in the box, so Undo there undoes the project's last step; once
// the user typed, Undo undoes the typing and the project keeps its step.
TEST_F(SmallEditorsTest, UndoInAnUntouchedTextBoxUndoesTheProject)
{
    // Declared before the window and the handler, so it is destroyed after both and the handler's
    // document outlives it.
    auto document = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    MediaLibraryItem video;
    video.clipType = Enums::VideoClip;
    video.uuid = QUuid::createUuid().toString();
    video.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(10000)));
    document->libraryModel()->mergeItems({video});
    const QString clip =
        document->createClip(Enums::VideoClip, document->mainVideoTrack(true), video.uuid, Time(0), Time());
    // DontMerge keeps this as a step of its own. Undoing it must bring the volume from 40 back to
    // 100, the value checked below.
    document->setClipProperty(clip, PropertyKeys::Volume, 40, Enums::DontMerge);
    // The stack index with the volume step applied; one project undo gives steps - 1, and the redo
    // returns to it.
    const int steps = document->undoStack()->index();

    QWidget window;
    window.resize(400, 300);
    // The window owns the buttons and the box as their parent, so none of them is deleted here.
    auto *undoButton = new CButton(1010, &window);
    auto *redoButton = new CButton(1010, &window);
    auto *box = new TextEditor(&window);
    box->setGeometry(10, 60, 300, 120);
    EditingWindow state;
    UndoHandler handler(nullptr, &state);
    handler.bindWidgets(undoButton, redoButton, nullptr, nullptr, &window);
    handler.rebind(document.get());
    window.show();
    box->setFocus();
    petest::settle();
    // Shows that the project has a step to undo; without one, the undo checks below would mean
    // nothing.
    ASSERT_TRUE(undoButton->isEnabled());

    QSignalSpy edits(box, &TextEditor::valueChanged);
    box->setText(QStringLiteral("Заголовок"));
    EXPECT_EQ(edits.count(), 1);
    box->setText(QStringLiteral("Заголовок"));
    EXPECT_EQ(edits.count(), 1) << "the same text changes nothing";
    EXPECT_FALSE(box->document()->isUndoAvailable());
    // The cursor stays at the start, which is why the exclamation mark typed later lands in front
    // of the text.
    EXPECT_EQ(box->textCursor().position(), 0);

    // Takes the platform's first binding for Undo, so the test does not depend on one particular
    // shortcut.
    const QKeySequence undoKey = QKeySequence::keyBindings(QKeySequence::Undo).value(0);
    const auto pressUndo = [&] {
        // Key and modifiers are packed into one integer and the mask separates them: Ctrl+Z is
        // 0x0400005A, which splits into Key_Z (0x5A) and ControlModifier (0x04000000).
        const int combined = undoKey[0];
        QTest::keyClick(box, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
        petest::settle();
    };
    pressUndo();
    EXPECT_EQ(document->undoStack()->index(), steps - 1) << "the project's step is undone";
    EXPECT_EQ(document->clipProperty(clip, PropertyKeys::Volume).toInt(), 100);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Заголовок"));

    // Puts the project's step back, so the final comparison with steps can tell whether the second
    // undo touched the project.
    document->undoStack()->redo();
    petest::settle();
    // Real key events, unlike setText, enter the box's own history, so the next Undo has something
    // to take back there.
    QTest::keyClicks(box, QStringLiteral("!"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("!Заголовок"));
    EXPECT_TRUE(box->canUndo());
    pressUndo();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Заголовок")) << "the box undoes its typing";
    EXPECT_EQ(document->undoStack()->index(), steps) << "the project keeps its step";
}
