// The selection overlay of the crop editor under the editor's theme: drags and keys as a user makes
// them (real mouse and key events), the cursors it shows, and what it paints at ratios 1 and 1.5.
#include "widgets/resizeroverlay.h"

#include "tests/widgets/themetesting.h"
#include "widgets/style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using themetest::nearColor;
using themetest::pixelAt;

// The kind given to the overlay's constructor and to applyOverlay, by which a theme picks the
// look. The look test also makes an overlay of kind 1070, which keeps the defaults.
constexpr int CropEditor = 1071;
// The picture area and the selection most cases start from, in widget coordinates.
const QRectF kPicture(20, 20, 400, 300);
// It ends at (300, 200), which leaves 80 pixels to the picture's left and top borders and 120 to
// the right and bottom ones. The expected rectangles of the border cases come from these
// distances.
const QRectF kSelection(100, 100, 200, 100);
// The smallest side: three handles of the theme's 12 pixels and two pixels more.
constexpr double kMinimumSide = 3 * 12 + 2;

// One user action. The fields are filled in order by the helpers below, and those a kind does not
// use keep their defaults.
struct Step
{
    // Move stands for a drag, with the left button held; Angle is no event but a direct call of
    // the setter.
    enum Kind { Press, Move, Release, Key, Angle } kind;
    QPoint at;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int key = 0;
    double angle = 0;
};

Step press(int x, int y)
{
    return {Step::Press, QPoint(x, y)};
}

Step moveTo(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Move, QPoint(x, y), modifiers};
}

Step release(int x, int y)
{
    return {Step::Release, QPoint(x, y)};
}

Step key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Key, QPoint(), modifiers, key};
}

Step setAngle(double degrees)
{
    return {Step::Angle, QPoint(), Qt::NoModifier, 0, degrees};
}

// The rotate area beyond the top-right corner of kSelection, and the selection's centre.
const QPoint kRotateGrip(315, 85);
// Must stay the centre of kSelection, since both turnedGrip() and the cursor test turn points
// about it. Seen from here the grip lies at (115, -65).
const QPointF kCentre(200, 150);

// A point far out on the ray from the centre through the grip turned clockwise (as the screen shows
// it) by the angle: a drag there turns the selection by that angle. Far out, so that whole pixels
// change the angle by less than a hundredth of a degree.
QPoint turnedGrip(double degrees)
{
    // With y growing downwards, the usual rotation formula turns clockwise on the screen. For 90
    // degrees the offset (115, -65) becomes (65, 115); its length of about 132.1 gives a scale of
    // about 75.7, so the point is (5121, 8856).
    const double t = degrees * M_PI / 180;
    const double x = kRotateGrip.x() - kCentre.x();
    const double y = kRotateGrip.y() - kCentre.y();
    const double scale = 10000 / std::hypot(x, y);
    return QPoint(int(std::lround(kCentre.x() + scale * (x * std::cos(t) - y * std::sin(t)))),
                  int(std::lround(kCentre.y() + scale * (x * std::sin(t) + y * std::cos(t)))));
}

// One row of the edit table: how the overlay is set up, what the user does, and the state expected
// after the last step. Rows are written by position, so a new field must be added to each row in
// the same place.
struct EditCase
{
    const char *name;
    ResizerOverlay::Operations operations;
    bool keepAspect;
    // Width over height; the rows that do not keep the aspect pass 0. With 2, a width of 240 goes
    // with a height of 120.
    double ratio;
    QRectF selection;
    // Set through setRotationAngle() before the steps, in degrees clockwise.
    double startAngle;
    std::vector<Step> steps;
    QRectF expectedSelection;
    double expectedAngle;
    // How far the angle may be from the expected one: a drag's pixels.
    double angleTolerance;
    // How many times needFlashKeepAspectCheck and then changeStarted are expected. The arrow key
    // and setter rows expect no start, as these changes are not drags.
    int hints;
    int starts;
};

class ResizerOverlayTest : public themetest::ThemeTest
{
protected:
    // sendEvent() delivers on the spot, so the overlay has dealt with a step when this returns. No
    // window has to be shown and no event loop has to run.
    void send(ResizerOverlay &overlay, const Step &step)
    {
        switch (step.kind) {
        case Step::Press: {
            QMouseEvent event(QEvent::MouseButtonPress, step.at, Qt::LeftButton, Qt::LeftButton, step.modifiers);
            QApplication::sendEvent(&overlay, &event);
            break;
        }
        case Step::Move: {
            // A move changes no button, so the first button argument is NoButton; the held left
            // button in the second is what makes this a drag and not a hover.
            QMouseEvent event(QEvent::MouseMove, step.at, Qt::NoButton, Qt::LeftButton, step.modifiers);
            QApplication::sendEvent(&overlay, &event);
            break;
        }
        case Step::Release: {
            QMouseEvent event(QEvent::MouseButtonRelease, step.at, Qt::LeftButton, Qt::NoButton, step.modifiers);
            QApplication::sendEvent(&overlay, &event);
            break;
        }
        case Step::Key: {
            // Sent straight to the overlay, so the test does not depend on which widget has the
            // keyboard focus.
            QKeyEvent event(QEvent::KeyPress, step.key, step.modifiers);
            QApplication::sendEvent(&overlay, &event);
            break;
        }
        case Step::Angle:
            overlay.setRotationAngle(step.angle);
            break;
        }
    }

    // Coordinates are compared with a small tolerance because scaling, rotating and mapping them
    // leave rounding errors in the doubles.
    static void expectRect(const QRectF &actual, const QRectF &expected)
    {
        EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
        EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
        EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
        EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
    }
};

TEST_F(ResizerOverlayTest, DragsAndKeysFollowTheHandlesWithinThePicture)
{
    using RO = ResizerOverlay;
    // What the crop editor allows: resizing and moving but no rotating. A press in a rotate area
    // must then start nothing, as the first row shows.
    const RO::Operations cropSet = RO::Corners | RO::Edges | RO::Move;
    const RO::Operations all = RO::All;
    // From the press at (85, 85), up and left of the centre (200, 150), to straight up: clockwise by
    // the angle whose tangent is 115 / 65 (no snap: 60.5 degrees is far from 45).
    const double kPressToUp = std::atan2(115.0, 65.0) * 180 / M_PI;
    // Some rows worked out. Squeezing: a push of 400 to the right stops the right edge at 420, and
    // the left edge follows until 38 pixels are left, at 382. Turned by 90 degrees, the selection
    // spans y 50 to 250, so the press at (200, 250) takes its unturned right edge; 100 pixels
    // outwards make 200 wide into 300, and the height grows by the same 1.5 to 150, while the
    // screen's top edge stays at 50. Arrow keys: from 215 to 415, ten pixels right cut the right
    // edge at 420 and leave 195; the second key finds the selection on the border and changes
    // nothing.
    const EditCase cases[] = {
        {"the crop editor's set has no rotate areas",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {press(85, 85), moveTo(200, 30), release(200, 30)},
         kSelection,
         0,
         0,
         0,
         0},
        {"with every operation the same press rotates",
         all,
         false,
         0,
         kSelection,
         0,
         {press(85, 85), moveTo(200, 30), release(200, 30)},
         kSelection,
         kPressToUp,
         1e-9,
         0,
         1},
        {"a free resize stops at the minimum side",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {press(300, 200), moveTo(0, 0), release(0, 0)},
         QRectF(100, 100, kMinimumSide, kMinimumSide),
         0,
         0,
         0,
         1},
        {"a free resize stops at the picture's border",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {press(100, 100), moveTo(-50, -50)},
         QRectF(20, 20, 280, 180),
         0,
         0,
         0,
         1},
        {"moving against the border squeezes down to the minimum side",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {press(200, 150), moveTo(600, 150)},
         QRectF(420 - kMinimumSide, 100, kMinimumSide, 100),
         0,
         0,
         0,
         1},
        {"a selection on the border moves rigidly",
         cropSet,
         false,
         0,
         QRectF(320, 100, 100, 100),
         0,
         {press(370, 150), moveTo(470, 150), moveTo(270, 150)},
         QRectF(220, 100, 100, 100),
         0,
         0,
         0,
         1},
        {"a selection on the border pushed out stays whole inside",
         cropSet,
         false,
         0,
         QRectF(320, 100, 100, 100),
         0,
         {press(370, 150), moveTo(470, 190)},
         QRectF(320, 140, 100, 100),
         0,
         0,
         0,
         1},
        {"keep-aspect corner follows the horizontal movement only",
         cropSet,
         true,
         2,
         kSelection,
         0,
         {press(300, 200), moveTo(340, 400)},
         QRectF(100, 100, 240, 120),
         0,
         0,
         0,
         1},
        {"keep-aspect stuck outside the picture hints once per drag",
         cropSet,
         true,
         2,
         kSelection,
         0,
         {press(300, 200), moveTo(500, 200), moveTo(510, 200), moveTo(520, 200), moveTo(530, 250)},
         QRectF(100, 100, 320, 160),
         0,
         0,
         1,
         1},
        {"coming back inside the picture allows the hint again",
         cropSet,
         true,
         2,
         kSelection,
         0,
         {press(300, 200), moveTo(500, 200), moveTo(510, 200), moveTo(400, 200), moveTo(530, 200), moveTo(540, 200)},
         QRectF(100, 100, 320, 160),
         0,
         0,
         2,
         1},
        {"a new drag may hint again",
         cropSet,
         true,
         2,
         kSelection,
         0,
         {press(300, 200), moveTo(500, 200), moveTo(510, 200), release(510, 200), press(420, 260), moveTo(520, 260),
          moveTo(530, 260)},
         QRectF(100, 100, 320, 160),
         0,
         0,
         2,
         2},
        {"rotating by 92 degrees snaps to 90",
         all,
         false,
         0,
         kSelection,
         0,
         {press(315, 85), moveTo(0, 0)},
         kSelection,
         90,
         0,
         0,
         1},
        {"rotating by -3 degrees snaps to 0",
         all,
         false,
         0,
         kSelection,
         0,
         {press(315, 85), moveTo(0, 0)},
         kSelection,
         0,
         0,
         0,
         1},
        {"rotating by 88 degrees stays at 88",
         all,
         false,
         0,
         kSelection,
         0,
         {press(315, 85), moveTo(0, 0)},
         kSelection,
         88,
         0.01,
         0,
         1},
        {"with Shift held 92 degrees stays at 92",
         all,
         false,
         0,
         kSelection,
         0,
         {press(315, 85), moveTo(0, 0, Qt::ShiftModifier)},
         kSelection,
         92,
         0.01,
         0,
         1},
        {"359.5 degrees gives 359", all, false, 0, kSelection, 30, {setAngle(359.5)}, kSelection, 359, 0, 0, 0},
        {"exactly 360 degrees gives 0", all, false, 0, kSelection, 30, {setAngle(360)}, kSelection, 0, 0, 0, 0},
        {"a rotated edge drag scales uniformly, aspect ratio or not",
         all,
         false,
         0,
         kSelection,
         90,
         {press(200, 250), moveTo(200, 350)},
         QRectF(50, 125, 300, 150),
         90,
         0,
         0,
         1},
        {"an arrow key moves one pixel",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {key(Qt::Key_Left)},
         kSelection.translated(-1, 0),
         0,
         0,
         0,
         0},
        {"Ctrl with an arrow key moves ten pixels without a drag",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {key(Qt::Key_Right, Qt::ControlModifier)},
         kSelection.translated(10, 0),
         0,
         0,
         0,
         0},
        {"Shift with an arrow key moves ten pixels",
         cropSet,
         false,
         0,
         kSelection,
         0,
         {key(Qt::Key_Up, Qt::ShiftModifier)},
         kSelection.translated(0, -10),
         0,
         0,
         0,
         0},
        {"arrow keys never leave the picture",
         cropSet,
         false,
         0,
         QRectF(215, 100, 200, 100),
         0,
         {key(Qt::Key_Right, Qt::ControlModifier), key(Qt::Key_Right, Qt::ControlModifier)},
         QRectF(225, 100, 195, 100),
         0,
         0,
         0,
         0},
        {"without Move allowed keys do nothing",
         RO::Corners,
         false,
         0,
         kSelection,
         0,
         {key(Qt::Key_Right, Qt::ControlModifier)},
         kSelection,
         0,
         0,
         0,
         0},
    };
    // The drag targets of the rotation rows, written where the grip is turned to.
    const std::map<std::string, double> turns = {{"rotating by 92 degrees snaps to 90", 92},
                                                 {"rotating by -3 degrees snaps to 0", -3},
                                                 {"rotating by 88 degrees stays at 88", 88},
                                                 {"with Shift held 92 degrees stays at 92", 92}};
    for (const EditCase &row : cases) {
        SCOPED_TRACE(row.name);
        // A new overlay for each row, so that no unfinished drag, hint already given or angle
        // reaches the next one. Many rows end without a release.
        ResizerOverlay overlay(CropEditor);
        // The picture area with a margin of 20 pixels on each side, so that the outside of the
        // picture can be reached too.
        overlay.resize(440, 340);
        overlay.setOperations(row.operations);
        overlay.setKeepAspectRatio(row.keepAspect);
        overlay.setAspectRatio(row.ratio);
        // The picture area goes in before the selection, which is given in screen coordinates and
        // has a place there only while there is a picture.
        overlay.setWorkingRect(kPicture);
        overlay.setScreenSelection(row.selection);
        overlay.setRotationAngle(row.startAngle);
        int hints = 0;
        int starts = 0;
        // Connected after the setup, so that the counts hold what the steps caused and not what
        // the setters above may have emitted.
        QObject::connect(&overlay, &ResizerOverlay::needFlashKeepAspectCheck, [&hints] { ++hints; });
        QObject::connect(&overlay, &ResizerOverlay::changeStarted, [&starts] { ++starts; });
        // Taken by value because the target of a rotation drag is written into it below, while the
        // table is const.
        for (Step step : row.steps) {
            // Rows are matched by their name. A rotation row renamed in one place only would drag
            // to the (0, 0) written in the table. The press is left alone: it has to hit the grip
            // itself.
            const auto turn = turns.find(row.name);
            if (step.kind == Step::Move && turn != turns.end())
                step.at = turnedGrip(turn->second);
            send(overlay, step);
        }
        // Read after the last step, which in many rows is a move: the selection has to be right
        // during the drag, not just after the release.
        expectRect(overlay.screenSelection(), row.expectedSelection);
        // A tolerance of 0 asks for the exact angle. That suits rows that snap or do not rotate; a
        // drag to a rounded pixel needs the 0.01.
        EXPECT_NEAR(overlay.rotationAngle(), row.expectedAngle, row.angleTolerance);
        EXPECT_EQ(hints, row.hints);
        EXPECT_EQ(starts, row.starts);
        // The caller's coordinates follow: the default mapping counts from the picture's corner.
        expectRect(overlay.relativeSelection(), row.expectedSelection.translated(-kPicture.topLeft()));
    }
}

// Where the picture of a cursor has ink: at a distance from its middle, towards a direction (0 up,
// 90 right, clockwise), in a 24-pixel cursor drawn at ratio 1.
bool inkTowards(const QImage &image, double degrees, double distance)
{
    // Sine goes to x and minus cosine to y because 0 degrees is up. The half pixel taken off turns
    // a position into the index of the pixel whose middle is nearest: 45 degrees at distance 7
    // gives 16.45 and 6.55, so pixel (16, 7).
    const double t = degrees * M_PI / 180;
    const int x = int(std::lround(12 + distance * std::sin(t) - 0.5));
    const int y = int(std::lround(12 - distance * std::cos(t) - 0.5));
    return image.pixelColor(x, y).alpha() > 128;
}

// Not the opposite of inkTowards(): alpha from 32 to 128, as on a smoothed edge, counts as
// neither, so a probe that lands on an edge fails both ways instead of passing by luck.
bool blankTowards(const QImage &image, double degrees, double distance)
{
    const double t = degrees * M_PI / 180;
    const int x = int(std::lround(12 + distance * std::sin(t) - 0.5));
    const int y = int(std::lround(12 - distance * std::cos(t) - 0.5));
    return image.pixelColor(x, y).alpha() < 32;
}

TEST_F(ResizerOverlayTest, CursorsTurnWithTheSelection)
{
    // A double arrow is the same when turned by 180 degrees and is checked at both ends; a turn
    // arrow has one bulging side.
    enum Shape { DoubleArrow, TurnArrow };
    // The expected direction is that of the level handle plus the turn of the selection. The right
    // edge's axis of 90 with a turn of 30 gives 120; the left edge's 90 with a turn of 90 gives
    // 180, which for an axis is 0.
    const struct
    {
        const char *name;
        double boxAngle;
        // A point of the handle before the selection is turned.
        QPointF handle;
        Shape shape;
        // The axis of a double arrow, or the side an arc bulges to.
        double pointsTo;
    } cases[] = {
        {"left edge, level selection", 0, QPointF(100, 150), DoubleArrow, 90},
        {"top edge, level selection", 0, QPointF(200, 100), DoubleArrow, 0},
        {"top-left corner, level selection", 0, QPointF(100, 100), DoubleArrow, 135},
        {"top-right corner, level selection", 0, QPointF(300, 100), DoubleArrow, 45},
        {"left edge, selection turned 90", 90, QPointF(100, 150), DoubleArrow, 0},
        {"top-left corner, selection turned 45", 45, QPointF(100, 100), DoubleArrow, 0},
        {"right edge, selection turned 30", 30, QPointF(300, 150), DoubleArrow, 120},
        {"rotate beyond top-left, level selection", 0, QPointF(85, 85), TurnArrow, 315},
        {"rotate beyond bottom-right, level selection", 0, QPointF(315, 215), TurnArrow, 135},
        {"rotate beyond top-right, selection turned 90", 90, QPointF(315, 85), TurnArrow, 135},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ResizerOverlay overlay(CropEditor);
        overlay.resize(440, 340);
        // The operations are left as the overlay has them from the start; the rows expect the
        // rotate areas to be among them.
        overlay.setWorkingRect(kPicture);
        overlay.setScreenSelection(kSelection);
        overlay.setRotationAngle(row.boxAngle);
        // The handle where the user sees it: turned clockwise about the selection's centre.
        const double t = row.boxAngle * M_PI / 180;
        // The left edge's point (100, 150) lies at (-100, 0) from the centre; with the selection
        // turned by 90 degrees it is hovered at (200, 50).
        const QPointF v = row.handle - kCentre;
        const QPoint hover(int(std::lround(kCentre.x() + v.x() * std::cos(t) - v.y() * std::sin(t))),
                           int(std::lround(kCentre.y() + v.x() * std::sin(t) + v.y() * std::cos(t))));
        // No button is held, so the overlay sees a hover: it picks a cursor and starts no drag.
        QMouseEvent event(QEvent::MouseMove, hover, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&overlay, &event);

        // The attribute tells a cursor of the overlay's own from one taken over from a parent,
        // which cursor() would return as well.
        ASSERT_TRUE(overlay.testAttribute(Qt::WA_SetCursor));
        const QCursor cursor = overlay.cursor();
        // The middle of the picture, so that the turned arrow stays centred on the mouse position.
        EXPECT_EQ(cursor.hotSpot(), QPoint(12, 12));
        const QImage image = cursor.pixmap().toImage();
        // Checked with ASSERT because the probes below count from the middle of a 24-pixel picture
        // and would read elsewhere in any other size.
        ASSERT_EQ(image.size(), QSize(24, 24));
        if (row.shape == DoubleArrow) {
            // Ink at both ends of the axis and none across it: a blob or a cross would pass the
            // first two checks but not the last two.
            EXPECT_TRUE(inkTowards(image, row.pointsTo, 7));
            EXPECT_TRUE(inkTowards(image, row.pointsTo + 180, 7));
            EXPECT_TRUE(blankTowards(image, row.pointsTo + 90, 7));
            EXPECT_TRUE(blankTowards(image, row.pointsTo + 270, 7));
        } else {
            // The arc is probed nearer the middle than the straight arrow's ends, and the side
            // opposite its bulge has to be empty.
            EXPECT_TRUE(inkTowards(image, row.pointsTo, 4.5));
            EXPECT_TRUE(blankTowards(image, row.pointsTo + 180, 5));
        }
    }
}

TEST_F(ResizerOverlayTest, LeavingTheOverlayGivesTheCursorBack)
{
    QWidget picture;
    // Owned by the parent widget, which also supplies the cursor once the overlay has none of its
    // own.
    auto *overlay = new ResizerOverlay(CropEditor, &picture);
    overlay->resize(440, 340);
    overlay->setWorkingRect(kPicture);
    overlay->setScreenSelection(kSelection);
    QMouseEvent over(QEvent::MouseMove, QPoint(100, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &over);
    // Without a cursor set first, the checks after the leave event would pass even if leaving did
    // nothing.
    ASSERT_TRUE(overlay->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(overlay->cursor().shape(), Qt::BitmapCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(overlay, &leave);
    // The cursor has to be unset, not replaced by an arrow: an arrow set on the overlay would hide
    // whatever cursor the parent has. Here the parent has the default arrow.
    EXPECT_FALSE(overlay->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(overlay->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ResizerOverlayTest, ThemesGiveTheCropEditorItsLook)
{
    Style plain;
    // The plain theme's own colour 0; the editor's theme has its accent and its colour 1000.
    const QColor plainAccent = plain.color(0);
    const QColor confirm = themetest::kConfirm;
    ResizerOverlay overlay(CropEditor);
    // Both themes are applied to one overlay in turn, and the look is copied out after each, since
    // the second call overwrites the first. A field the second theme left alone would show the
    // plain value.
    plain.applyOverlay(&overlay, CropEditor);
    const ResizerOverlay::Appearance a = overlay.appearance();
    theme().applyOverlay(&overlay, CropEditor);
    const ResizerOverlay::Appearance b = overlay.appearance();
    const struct
    {
        const char *field;
        // QVariant lets sizes, colours and pen styles share one table.
        QVariant plain, editor, actualPlain, actualEditor;
    } rows[] = {
        {"outside", QColor(0, 0, 0, 127), QColor(0, 0, 0, 224), a.outsideColor, b.outsideColor},
        {"grab margin", 4, 4, a.grabMargin, b.grabMargin},
        {"frame width", 4, 1, a.framePenWidth, b.framePenWidth},
        {"frame inset", 0, 0, a.frameInset, b.frameInset},
        {"frame colour", plainAccent, QColor(Qt::white), a.frameColor, b.frameColor},
        {"frame style", int(Qt::SolidLine), int(Qt::DashLine), a.framePenStyle, b.framePenStyle},
        {"handle size", 14, 12, a.handleSize, b.handleSize},
        {"handle offset", 0, -6, a.handleOffset, b.handleOffset},
        {"handle outline", 0, 1, a.handlePenWidth, b.handlePenWidth},
        {"handle radius", 0, 6, a.handleRadius, b.handleRadius},
        {"handle outline colour", QColor(), QColor(Qt::white), a.handlePenColor, b.handlePenColor},
        {"handle fill", plainAccent, confirm, a.handleBrushColor, b.handleBrushColor},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.actualPlain, row.plain);
        EXPECT_EQ(row.actualEditor, row.editor);
    }

    // Any other kind keeps the overlay's own defaults.
    ResizerOverlay other(1070);
    // The size is compared with a freshly made Appearance, so a changed default size needs no
    // change here; the two colours are written out.
    const ResizerOverlay::Appearance defaults;
    EXPECT_EQ(other.appearance().frameColor, QColor(Qt::red));
    EXPECT_EQ(other.appearance().handleSize, defaults.handleSize);
    EXPECT_EQ(other.appearance().handleBrushColor, QColor(Qt::green));
}

TEST_F(ResizerOverlayTest, PaintsShadeFrameAndHandlesAtBothRatios)
{
    // The colour painted behind the overlay. Shading leaves 31 parts of 255 of it: 128 * 31 / 255
    // is about 15.6, hence the 16 below.
    const QColor grey(128, 128, 128);
    // Grey under black at 224 of 255.
    const QColor shaded(16, 16, 16);
    const QColor handleFill = themetest::kConfirm;
    // Points are in widget coordinates and serve both ratios. The selection's right and bottom
    // edges lie at 300 and 200, so 299 and 199 are its last pixels. Turned by 90 degrees about
    // (200, 150) it covers x 150 to 250 and y 50 to 250: (120, 150) falls outside, (200, 70)
    // inside and (250, 50) on a corner.
    const struct
    {
        const char *what;
        double angle;
        QPoint at;
        QColor expected;
    } probes[] = {
        {"the picture outside the selection is shaded", 0, QPoint(60, 60), shaded},
        {"below the selection is shaded", 0, QPoint(200, 260), shaded},
        {"inside the selection the picture shows", 0, QPoint(200, 150), grey},
        {"outside the picture nothing is drawn", 0, QPoint(10, 10), grey},
        {"the top-left handle sits on the corner", 0, QPoint(100, 100), handleFill},
        {"the bottom-right handle sits on the corner", 0, QPoint(299, 199), handleFill},
        {"the top handle sits on the edge's middle", 0, QPoint(200, 100), handleFill},
        {"the right handle sits on the edge's middle", 0, QPoint(299, 150), handleFill},
        {"turned, the selection's old left part is shaded", 90, QPoint(120, 150), shaded},
        {"turned, the selection reaches up", 90, QPoint(200, 70), grey},
        {"turned, a handle sits on the turned corner", 90, QPoint(250, 50), handleFill},
        {"turned, the picture's corners are still shaded", 90, QPoint(30, 30), shaded},
        {"turned, nothing beyond the picture is shaded", 90, QPoint(200, 335), grey},
    };
    for (double ratio : {1.0, 1.5}) {
        for (double angle : {0.0, 90.0}) {
            ResizerOverlay overlay(CropEditor);
            overlay.resize(440, 340);
            // Rotating by hand is not allowed here, yet an angle set by the caller still has to be
            // painted.
            overlay.setOperations(ResizerOverlay::Corners | ResizerOverlay::Edges | ResizerOverlay::Move);
            overlay.setWorkingRect(kPicture);
            overlay.setScreenSelection(kSelection);
            overlay.setRotationAngle(angle);
            const QImage image = themetest::picture(overlay, grey, ratio);
            for (const auto &probe : probes) {
                // One table holds the probes for both angles; those of the other angle would
                // expect a different picture.
                if (probe.angle != angle)
                    continue;
                SCOPED_TRACE(::testing::Message() << probe.what << " at ratio " << ratio);
                const QColor actual = pixelAt(image, probe.at.x(), probe.at.y());
                EXPECT_TRUE(nearColor(actual, probe.expected)) << actual.name().toStdString();
            }
            // Turned, the selection's top edge is at y 50, so the row examined below would not run
            // along the frame.
            if (angle != 0)
                continue;
            // The frame is a dashed white line along the selection's edge: between the handles its
            // first row of device pixels has white dashes and gaps that show the picture.
            SCOPED_TRACE(::testing::Message() << "frame at ratio " << ratio);
            // The selection's top edge in device pixels: row 100 at ratio 1, row 150 at 1.5.
            const int row = int(100 * ratio);
            int dashes = 0;
            int gaps = 0;
            // From 110 to 190 the row stays clear of the 12-pixel handles centred on 100 and 200.
            for (int x = int(110 * ratio); x < int(190 * ratio); ++x) {
                const QColor c = image.pixelColor(x, row);
                // A match adds one. Pixels blended from white and grey are near neither colour and
                // count for neither.
                dashes += nearColor(c, Qt::white, 8);
                gaps += nearColor(c, grey, 8);
            }
            // The limits grow with the number of pixels looked at, 80 at ratio 1 and 120 at 1.5:
            // more than half have to be white, and some gaps have to remain.
            EXPECT_GT(dashes, 40 * ratio);
            EXPECT_GT(gaps, 5 * ratio);
        }
    }
}

TEST_F(ResizerOverlayTest, WithoutOperationsNothingIsDrawn)
{
    ResizerOverlay overlay(CropEditor);
    overlay.resize(440, 340);
    overlay.setWorkingRect(kPicture);
    overlay.setScreenSelection(kSelection);
    // An empty set of flags, with the picture and the selection still in place, so that nothing
    // but the missing operations can keep the overlay from painting.
    overlay.setOperations(ResizerOverlay::Operations());
    const QImage image = themetest::picture(overlay, Qt::gray, 1.0);
    // Compared exactly, since untouched pixels keep the background's colour. The painting test
    // finds shade at the first of these points and a handle at the second.
    EXPECT_EQ(pixelAt(image, 60, 60), QColor(Qt::gray));
    EXPECT_EQ(pixelAt(image, 100, 100), QColor(Qt::gray));
}

} // namespace

namespace {

// The caller's coordinates as the crop editor keeps them: fractions of the picture.
TEST_F(ResizerOverlayTest, TheCallersCoordinatesFollowThePictureArea)
{
    ResizerOverlay overlay(CropEditor);
    overlay.resize(440, 340);
    // Both mappings hold this by reference, so assigning to it changes them at once, while the
    // overlay learns of it at the next setWorkingRect() or updateScreenSelection().
    QRectF picture = kPicture;
    // Fractions to widget coordinates: 0.25 of 400 wide and of 300 high, plus the offset of 20,
    // gives (120, 95), and the halves give 200 by 150.
    overlay.setRelativeToScreenMapper([&picture](const QRectF &r) {
        return QRectF(picture.x() + r.x() * picture.width(), picture.y() + r.y() * picture.height(),
                      r.width() * picture.width(), r.height() * picture.height());
    });
    // Has to undo the mapping above exactly, or a drag would hand the caller a selection other
    // than the one on the screen.
    overlay.setScreenToRelativeMapper([&picture](const QRectF &s) {
        return QRectF((s.x() - picture.x()) / picture.width(), (s.y() - picture.y()) / picture.height(),
                      s.width() / picture.width(), s.height() / picture.height());
    });
    overlay.setWorkingRect(kPicture);
    overlay.setRelativeSelection(QRectF(0.25, 0.25, 0.5, 0.5));
    expectRect(overlay.screenSelection(), QRectF(120, 95, 200, 150));

    // A drag of the selection by 40 pixels right is a tenth of the picture's width.
    send(overlay, press(200, 150));
    send(overlay, moveTo(240, 150));
    send(overlay, release(240, 150));
    expectRect(overlay.relativeSelection(), QRectF(0.35, 0.25, 0.5, 0.5));

    // Without a picture nothing is on screen, and the caller's selection waits for the next one.
    int relativeChanges = 0;
    // Connected after the drag, which is an edit and may report; what follows changes the picture
    // area alone, and the caller's selection must not be reported as changed.
    QObject::connect(&overlay, &ResizerOverlay::relativeSelectionChanged, [&relativeChanges] { ++relativeChanges; });
    overlay.setWorkingRect(QRectF());
    EXPECT_TRUE(overlay.screenSelection().isNull());
    expectRect(overlay.relativeSelection(), QRectF(0.35, 0.25, 0.5, 0.5));
    picture = QRectF(0, 0, 200, 100);
    // The variable is assigned first because the mapping reads it while the overlay works out the
    // new place: 0.35 of 200 is 70 and 0.25 of 100 is 25.
    overlay.setWorkingRect(picture);
    expectRect(overlay.screenSelection(), QRectF(70, 25, 100, 50));
    expectRect(overlay.relativeSelection(), QRectF(0.35, 0.25, 0.5, 0.5));
    EXPECT_EQ(relativeChanges, 0);

    // A mapping that changes on its own (the picture moved) is followed on request.
    picture = QRectF(100, 0, 200, 100);
    // The working rectangle is still the one from (0, 0). The selection is expected where the
    // mapping puts it, 100 further right and past that rectangle's end at 200, and is not pushed
    // back inside.
    overlay.updateScreenSelection();
    expectRect(overlay.screenSelection(), QRectF(170, 25, 100, 50));
    EXPECT_EQ(relativeChanges, 0);
}

} // namespace
