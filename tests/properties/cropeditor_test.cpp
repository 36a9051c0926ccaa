// The crop editor on Qt's offscreen platform under the editor's theme: the two mappings between the
// overlay's screen rectangles and the stored selection for every turn and mirroring, the picture
// area, the keep-proportions box and the user's override of it, the flash of the box, and the
// picture itself against the real player core's frame and ffmpeg's decode of the source.
#include "properties/cropeditor.h"

#include "document/clipproperties.h"
#include "engine/playercore.h"
#include "properties/buttonflashanimation.h"
#include "properties/propertyeditor.h"
#include "tests/properties/previewtesting.h"
#include "tests/properties/propertyeditortesting.h"
#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/resizeroverlay.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using themetest::ThemeTest;

::testing::AssertionResult sameRelativeRect(const QRectF &actual, const QRectF &expected, double tolerance = 1e-9)
{
    // Compares the four edges rather than position and size, with an absolute tolerance. The same
    // 1e-9 therefore serves rectangles in 0..1 and rectangles in pixels, and only absorbs
    // floating-point rounding.
    const bool same = std::abs(actual.left() - expected.left()) <= tolerance &&
                      std::abs(actual.top() - expected.top()) <= tolerance &&
                      std::abs(actual.right() - expected.right()) <= tolerance &&
                      std::abs(actual.bottom() - expected.bottom()) <= tolerance;
    if (same)
        return ::testing::AssertionSuccess();
    const auto text = [](const QRectF &r) {
        return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    return ::testing::AssertionFailure() << text(actual) << " instead of " << text(expected);
}

// Builds a source with a fixed uuid and path, so two calls describe the same clip unless the
// caller changes them; the test of the user's untick depends on that. A null cropRect means no
// stored selection, and the project's shape is 16:9 throughout.
CropEditor::Source source(const QSize &imageSize, const QRectF &cropRect = QRectF(), int angle = 0, bool hFlip = false,
                          bool vFlip = false, int mediaRotation = 0)
{
    CropEditor::Source src;
    src.uuid = QStringLiteral("{clip-a}");
    src.filePath = QStringLiteral("/media/a.mp4");
    src.imageSize = imageSize;
    src.rotation = mediaRotation;
    src.clipType = Enums::VideoClip;
    src.cropRect = cropRect;
    src.rotateFlip.angle = angle;
    src.rotateFlip.hFlip = hFlip;
    src.rotateFlip.vFlip = vFlip;
    src.aspectRatio = 16.0 / 9.0;
    return src;
}

// Where a point of the unturned source lands on the picture the user sees: turned clockwise by the
// angle inside the unit square, then mirrored.
QPointF shownPoint(QPointF p, int degrees, bool hFlip, bool vFlip)
{
    // Each pass is one clockwise quarter: (0, 0) goes to (1, 0), top left to top right. The double
    // modulo brings any multiple of 90 into 0..3 turns, so 360 gives none and -90 gives three.
    for (int turn = 0; turn < ((degrees / 90) % 4 + 4) % 4; ++turn)
        p = QPointF(1 - p.y(), p.x());
    // Mirroring must follow the turn, since it acts on the axes the user sees. (0.1, 0.2) turned
    // by 90 is (0.8, 0.1) and then mirrored horizontally (0.2, 0.1); mirrored first, it would end
    // at (0.8, 0.9).
    if (hFlip)
        p.setX(1 - p.x());
    if (vFlip)
        p.setY(1 - p.y());
    return p;
}

// Maps two opposite corners, which is enough because quarter turns and mirrorings keep the sides
// parallel to the axes. The corners can change places, hence normalized(): (0.1, 0.2, 0.3 x 0.4)
// turned by 90 has its corners at (0.8, 0.1) and (0.4, 0.4), which gives (0.4, 0.1, 0.4 x 0.3).
QRectF shownRect(const QRectF &r, int degrees, bool hFlip, bool vFlip)
{
    const std::array<QPointF, 2> corners = {shownPoint(r.topLeft(), degrees, hFlip, vFlip),
                                            shownPoint(r.bottomRight(), degrees, hFlip, vFlip)};
    return QRectF(corners[0], corners[1]).normalized();
}

class CropEditorTest : public ThemeTest
{
};

// Runs all 32 combinations of media rotation, angle and mirroring through one editor. Expected
// values come from shownRect(), not from the editor's own mappings, so an error made equally in
// both directions still shows. Each round's setSource() must also replace the selection that the
// previous round's drag left behind.
TEST_F(CropEditorTest, MappingsShowTheStoredSelectionTurnedAndMirroredAndStoreWhatIsDraggedUnturned)
{
    // A 200 x 100 source in a 400 x 400 contents area (12 px margins): never enlarged, centred.
    CropEditor editor;
    editor.resize(424, 424);
    const QRectF stored(0.1, 0.2, 0.3, 0.4);
    for (int mediaRotation : {0, 90}) {
        for (int angle : {0, 90, 180, 270}) {
            // Bit 0 is the horizontal mirroring and bit 1 the vertical one, so 0 to 3 cover none,
            // each alone and both.
            for (int flips = 0; flips < 4; ++flips) {
                const bool hFlip = flips & 1;
                const bool vFlip = flips & 2;
                SCOPED_TRACE(QStringLiteral("angle %1 + media %2, flips h %3 v %4")
                                 .arg(angle)
                                 .arg(mediaRotation)
                                 .arg(hFlip)
                                 .arg(vFlip)
                                 .toStdString());
                editor.setSource(source(QSize(200, 100), stored, angle, hFlip, vFlip, mediaRotation));
                // The media's own rotation and the user's angle add up to one turn. Only the sum
                // decides whether the picture lies on its side: 90 + 90 is upright again, and 270
                // + 90 is a full circle.
                const int total = angle + mediaRotation;
                // Centring in the 400 x 400 contents gives 12 + (400 - 200) / 2 = 112 and 12 +
                // (400 - 100) / 2 = 162; on its side the two swap along with the width and height.
                const QRectF area = total % 180 == 0 ? QRectF(112, 162, 200, 100) : QRectF(162, 112, 100, 200);
                ASSERT_TRUE(sameRelativeRect(editor.workingRect(), area));

                const QRectF shown = shownRect(stored, total, hFlip, vFlip);
                // Scales the unit rectangle to the picture area. Unturned and unmirrored, the
                // stored selection becomes (132, 182, 60 x 40).
                const QRectF screen(area.x() + shown.x() * area.width(), area.y() + shown.y() * area.height(),
                                    shown.width() * area.width(), shown.height() * area.height());
                EXPECT_TRUE(sameRelativeRect(editor.relativeToScreen(stored), screen));
                EXPECT_TRUE(sameRelativeRect(editor.overlay()->screenSelection(), screen)) << "what the overlay draws";
                EXPECT_TRUE(sameRelativeRect(editor.screenToRelative(screen), stored));

                // The user drags the selection to the top left quarter of what is shown.
                const QRectF dragged(area.x(), area.y(), area.width() / 2, area.height() / 2);
                editor.overlay()->setScreenSelection(dragged);
                // Finds the answer by trying the four quarters of the source, which avoids writing
                // a second, inverse formula that could be wrong itself. With one clockwise turn
                // and no mirroring it is the bottom left quarter, (0, 0.5, 0.5 x 0.5).
                const QRectF expected = [&] {
                    // The inverse of the shown mapping: the quarter's corners taken back through it.
                    for (const QRectF &candidate : {QRectF(0, 0, 0.5, 0.5), QRectF(0.5, 0, 0.5, 0.5),
                                                    QRectF(0, 0.5, 0.5, 0.5), QRectF(0.5, 0.5, 0.5, 0.5)})
                        if (sameRelativeRect(shownRect(candidate, total, hFlip, vFlip), QRectF(0, 0, 0.5, 0.5)))
                            return candidate;
                    // Reached only if no quarter lands at the top left; the null rectangle then
                    // makes the comparison below fail.
                    return QRectF();
                }();
                EXPECT_TRUE(sameRelativeRect(editor.cropRect(), expected));
            }
        }
    }
}

TEST_F(CropEditorTest, APictureOnItsSideIsLaidOutTallAndShrunkButNeverEnlarged)
{
    CropEditor editor;
    // Adding 24 for the margins leaves exactly 1080 x 1920 of contents, so the turned picture must
    // fill it at its own size. Laid out without the turn, it would be shrunk to the width.
    editor.resize(1080 + 24, 1920 + 24);
    editor.setSource(source(QSize(1920, 1080), QRectF(), 90));
    EXPECT_TRUE(sameRelativeRect(editor.workingRect(), QRectF(12, 12, 1080, 1920)));

    editor.resize(500, 300);
    editor.setSource(source(QSize(1920, 1080)));
    // 476 x 276 of contents: the width binds, 1920 x 1080 scaled by 476 / 1920.
    const double height = 1080.0 * 476.0 / 1920.0;
    // 476 / 1920 is about 0.248 and 276 / 1080 about 0.256, so the smaller, the width's, is used.
    // The height becomes 267.75, and the 8.25 left over is split, putting the top at 16.125.
    EXPECT_TRUE(sameRelativeRect(editor.workingRect(), QRectF(12, 12 + (276 - height) / 2, 476, height)));

    editor.setSource(source(QSize()));
    EXPECT_TRUE(editor.workingRect().isNull()) << "no image size, no picture area";
}

TEST_F(CropEditorTest, AWholePictureOfTheProjectsShapeTicksKeepProportions)
{
    CropEditor editor;
    editor.resize(424, 424);
    editor.setSource(source(QSize(1920, 1080)));
    // The source came with a null selection, which the editor must turn into the whole picture and
    // not into an empty crop.
    EXPECT_TRUE(sameRelativeRect(editor.cropRect(), QRectF(0, 0, 1, 1)));
    EXPECT_TRUE(editor.keepProportionsButton()->isChecked());
    EXPECT_TRUE(editor.overlay()->keepAspectRatio());
    EXPECT_EQ(editor.keepProportionsButton()->text(), QStringLiteral("Сохранить пропорции проекта"));

    // A 4:3 source gets the 16:9 band through its middle: 1440 x 810 of 1440 x 1080.
    editor.setSource(source(QSize(1440, 1080)));
    // 810 of 1080 rows is 0.75 of the height, which leaves 0.125 above and below. The box stays
    // ticked because the band, not the source, has the project's shape.
    EXPECT_TRUE(sameRelativeRect(editor.cropRect(), QRectF(0, 0.125, 1, 0.75)));
    EXPECT_TRUE(editor.keepProportionsButton()->isChecked());
}

TEST_F(CropEditorTest, TickingOnASquareSelectionReportsTheProjectsShapeAroundIt)
{
    CropEditor editor;
    editor.resize(424, 424);
    editor.show();
    // 540 x 540 pixels of the 1920 x 1080 source, centred at (846, 540).
    const QRectF square(0.3, 0.25, 0.28125, 0.5);
    editor.setSource(source(QSize(1920, 1080), square));
    // The click below toggles the box, so it must start unticked or the test would exercise
    // unticking instead.
    ASSERT_FALSE(editor.keepProportionsButton()->isChecked());
    ASSERT_FALSE(editor.overlay()->keepAspectRatio());

    // Connected after setSource(), so that only what the click causes is counted.
    QSignalSpy reported(&editor, &CropEditor::cropRectChanged);
    kvtest::userClick(editor.keepProportionsButton());
    petest::settle();
    // As high as the square, 16:9 wide (960 x 540), about the same centre: x from 366 to 1326.
    const QRectF expected(366.0 / 1920, 0.25, 960.0 / 1920, 0.5);
    // One click must give one report; the assertion also guards the at(0) that follows.
    ASSERT_EQ(reported.count(), 1);
    EXPECT_TRUE(sameRelativeRect(reported.at(0).at(0).toRectF(), expected));
    EXPECT_TRUE(sameRelativeRect(editor.cropRect(), expected));
    EXPECT_TRUE(editor.keepProportionsButton()->isChecked());
    EXPECT_TRUE(editor.overlay()->keepAspectRatio());
}

TEST_F(CropEditorTest, TheUsersUntickHoldsUntilAnotherClipArrives)
{
    CropEditor editor;
    editor.resize(424, 424);
    editor.show();
    editor.setSource(source(QSize(1920, 1080)));
    ASSERT_TRUE(editor.keepProportionsButton()->isChecked());

    kvtest::userClick(editor.keepProportionsButton());
    petest::settle();
    // The click sets the override along with the untick. From here the selection's proportions no
    // longer decide the state of the box.
    EXPECT_TRUE(editor.userOverride());
    EXPECT_FALSE(editor.overlay()->keepAspectRatio());

    // A later selection with exactly the project's proportions leaves the box as the user left it,
    // also when the same clip comes again at another frame.
    editor.setCropRect(QRectF(0.25, 0.25, 0.5, 0.5));
    // Half of each side of 1920 x 1080 is 960 x 540, still 16:9, so without the override this
    // selection would tick the box.
    EXPECT_FALSE(editor.keepProportionsButton()->isChecked());
    CropEditor::Source sameClip = source(QSize(1920, 1080), QRectF(0, 0, 0.5, 0.5));
    sameClip.mediaTime = 400000;
    editor.setSource(sameClip);
    EXPECT_FALSE(editor.keepProportionsButton()->isChecked());
    EXPECT_TRUE(editor.userOverride());

    // Copies everything but the clip's identity. The selection is still the 16:9 quarter, so the
    // box ticks again once the override is dropped.
    CropEditor::Source otherClip = sameClip;
    otherClip.uuid = QStringLiteral("{clip-b}");
    otherClip.filePath = QStringLiteral("/media/b.mp4");
    editor.setSource(otherClip);
    EXPECT_FALSE(editor.userOverride());
    EXPECT_TRUE(editor.keepProportionsButton()->isChecked());
}

TEST_F(CropEditorTest, AFlashAskedForDuringAFlashStartsAgainFromTransparent)
{
    CropEditor editor;
    CButton *box = editor.keepProportionsButton();
    auto *flash = box->findChild<ButtonFlashAnimation *>();
    ASSERT_NE(flash, nullptr);
    QPropertyAnimation *animation = flash->animator()->animation("currColor");
    ASSERT_NE(animation, nullptr);
    // Taken before the first flash, because the flash writes its colour over the box's border
    // colours; the last check compares with this copy.
    const CStateColors own = box->borderColors();
    // The theme's flash: to (255, 127, 127, 48) in 200 ms, back in 1000 ms.
    const QColor flashColor(255, 127, 127, 48);

    emit editor.overlay()->needFlashKeepAspectCheck();
    // Jumps the animation's clock instead of waiting. Halfway through the 200 ms the alpha only
    // has to lie strictly between 0 and 48, so the test does not depend on the easing curve.
    animation->setCurrentTime(100);
    const QColor halfWay = flash->currColor();
    EXPECT_GT(halfWay.alpha(), 0);
    EXPECT_LT(halfWay.alpha(), 48);
    EXPECT_EQ(box->borderColors().normal(), halfWay);
    // The checked state carries the flash colour as well, so the flash shows whether or not the
    // box is ticked.
    EXPECT_EQ(box->borderColors().checked(), halfWay);

    emit editor.overlay()->needFlashKeepAspectCheck();
    EXPECT_EQ(flash->currColor().alpha(), 0) << "restarted from transparent";
    // Exactly 0 can be expected because no events are processed between the signal and this check,
    // so no timer has moved the animation on.
    EXPECT_EQ(animation->currentTime(), 0);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);

    animation->setCurrentTime(200);
    EXPECT_EQ(flash->currColor(), flashColor);
    EXPECT_EQ(box->borderColors().normal(), flashColor);
    EXPECT_EQ(animation->direction(), QAbstractAnimation::Backward) << "at the end it fades back";
    // While it runs backward, time 0 is the animation's end, so this jump completes the fade and
    // lets the box take its colours back.
    animation->setCurrentTime(0);
    EXPECT_EQ(box->borderColors(), own) << "the box's own border colours come back";
}

// Drives the crop editor through its PropertyEditor wrapper. The overlay's start and finish
// signals are emitted by hand around two selection changes, standing in for the press and release
// of a mouse drag.
TEST_F(CropEditorTest, CropRectEditorReportsTheDragAsOneInteraction)
{
    PropertyEditor editor(PropertyEditor::CropRect, QStringLiteral("CropRect"));
    auto *crop = qobject_cast<CropEditor *>(editor.editorWidget());
    ASSERT_NE(crop, nullptr);
    crop->resize(424, 424);
    crop->setSource(source(QSize(200, 100), QRectF(0, 0, 1, 1)));
    QSignalSpy changes(&editor, &PropertyEditor::valueChanged);

    emit crop->overlay()->changeStarted(ResizerOverlay::Move);
    crop->overlay()->setScreenSelection(QRectF(112, 162, 100, 50));
    crop->overlay()->setScreenSelection(QRectF(112, 162, 50, 50));
    emit crop->overlay()->changeFinished(ResizerOverlay::Move);
    // Two changes and a finish give two reports, not three. The flag in the second argument is
    // false in the first and true in the last, which tells a receiver that the interaction is
    // over.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_FALSE(changes.at(0).at(1).toBool());
    EXPECT_TRUE(changes.at(1).at(1).toBool());
    // The last selection is 50 x 50 pixels at the corner of a 200 x 100 picture area, hence 0.25
    // of the width and 0.5 of the height.
    EXPECT_TRUE(sameRelativeRect(editor.value().toRectF(), QRectF(0, 0, 0.25, 0.5)));

    // A string cannot be read as a rectangle; the editor must fall back to the full picture
    // instead of keeping the dragged selection or taking an empty one.
    editor.setValue(QStringLiteral("no rectangle"));
    EXPECT_TRUE(sameRelativeRect(editor.value().toRectF(), QRectF(0, 0, 1, 1))) << "the whole picture";
}

// The colour the editor shows at a point of the picture (0..1 across what the user sees).
QColor shownAt(const QImage &grab, const QRectF &area, double x, double y)
{
    // The area is in widget coordinates and the grab covers the whole widget, so the area's offset
    // is added directly. Keep x and y below 1: at 1 the pixel lies just outside the picture.
    return grab.pixelColor(int(area.x() + x * area.width()), int(area.y() + y * area.height()));
}

TEST_F(CropEditorTest, ShowsThePlayersFrameOfTheFocusedClipTurnedAsTheUserSeesIt)
{
    previewtest::PreviewProject project;
    ASSERT_TRUE(project.valid);
    ClipProperties::RotateFlipStruct turned;
    turned.angle = 90;
    // The turn is set in the document for the player and again as the angle of the editor's source
    // below. Both have to agree, or the player's frame and the editor's layout would differ.
    project.document.setClipProperty(project.clipUuid, PropertyKeys::RotateFlip, QVariant::fromValue(turned),
                                     Enums::DontMerge);
    project.startCore();
    project.core->setMode(ZEPCore::ModeCrop, project.clipUuid);

    CropEditor editor;
    editor.resize(424, 424);
    editor.show();
    CropEditor::Source src = source(QSize(previewtest::VideoWidth, previewtest::VideoHeight), QRectF(0, 0, 1, 1), 90);
    // The real uuid and path replace the helper's made-up ones, so that the source names the clip
    // the player is focused on.
    src.uuid = project.clipUuid;
    src.filePath = project.videoPath;
    editor.setSource(src);
    // 180 x 320 on its side, centred in 400 x 400.
    const QRectF area(122, 52, 180, 320);
    ASSERT_TRUE(sameRelativeRect(editor.workingRect(), area));
    // The player's frame is not there at once, so events are processed until it is. Grabbing
    // earlier could catch the editor without a picture.
    ASSERT_TRUE(previewtest::processEventsUntil(
        [&] { return !project.core->focusedClipFrame(area.size().toSize()).isNull(); }));

    const QImage grab = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(editor.overlay()->isVisible());
    // Scaled to exactly the picture area, so that one pixel position serves all the images. It is
    // not turned here: the player already delivers the frame with the clip's rotation, unlike the
    // reference below.
    const QImage engineFrame = project.core->focusedClipFrame(area.size().toSize())
                                   .toImage()
                                   .scaled(area.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // ffmpeg's decode turned a quarter clockwise: its top left quadrant is now top right.
    const QImage reference = project.reference.transformed(QTransform().rotate(90))
                                 .scaled(area.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Samples the middle of each quadrant, well away from the borders where smooth scaling mixes
    // neighbouring colours.
    for (double y : {0.25, 0.75}) {
        for (double x : {0.25, 0.75}) {
            SCOPED_TRACE(QStringLiteral("at %1, %2").arg(x).arg(y).toStdString());
            const QColor shown = shownAt(grab, area, x, y);
            const QPoint inside(int(x * area.width()), int(y * area.height()));
            EXPECT_TRUE(previewtest::near(shown, engineFrame.pixelColor(inside), 6)) << shown.name().toStdString();
            // The allowance is wider than for the player's frame, 12 against 6, because this image
            // comes from a separate decode and scaling.
            EXPECT_TRUE(previewtest::near(shown, reference.pixelColor(inside), 12)) << shown.name().toStdString();
        }
    }
    EXPECT_TRUE(previewtest::near(shownAt(grab, area, 0.75, 0.25), previewtest::quadrant(0), 16))
        << "the source's top left corner is shown top right";

    // Without a frame from the player the last one stays; another file clears it.
    project.core.reset();
    // Another time of the same clip and file makes the editor look for a new frame, which can no
    // longer come now that the core is gone.
    src.mediaTime = 330000;
    editor.setSource(src);
    const QImage kept = editor.grab().toImage();
    EXPECT_TRUE(previewtest::near(shownAt(kept, area, 0.75, 0.25), previewtest::quadrant(0), 16));
    // Only the path changes and the uuid stays, so this shows that a different file is enough to
    // drop the kept picture.
    src.filePath = project.folder.filePath(QStringLiteral("other.mp4"));
    editor.setSource(src);
    const QImage cleared = editor.grab().toImage();
    EXPECT_FALSE(editor.overlay()->isVisible()) << "no frame, no selection to drag";
    EXPECT_FALSE(previewtest::near(shownAt(cleared, area, 0.75, 0.25), previewtest::quadrant(0), 16));
}

} // namespace
