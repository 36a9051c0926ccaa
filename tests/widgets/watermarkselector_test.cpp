// The watermark row of the export dialog with real picture files made by the test: what the preview
// shows of a portrait or landscape picture (its centred square), which file it keeps, and the file
// dialog it opens, on the offscreen platform under the editor's theme.
#include "widgets/watermarkselector.h"

#include "tests/support/hostilefiles.h"
#include "tests/widgets/themetesting.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QColor kBandEdgeColor(220, 30, 30);
const QColor kBandMiddleColor(30, 200, 60);

// A picture in three bands along its long side: the outer thirds red, the middle green, so a centred
// square crop shows green only, and any other crop shows red.
QImage threeBandPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBandEdgeColor);
    QPainter painter(&image);
    const bool portrait = size.height() > size.width();
    // The middle band is a square on the short side: 90 x 270 gives rows 90 to 179, 300 x 100
    // gives columns 100 to 199. A square picture comes out wholly green.
    const int side = qMin(size.width(), size.height());
    const QRect middle =
        portrait ? QRect(0, (size.height() - side) / 2, side, side) : QRect((size.width() - side) / 2, 0, side, side);
    painter.fillRect(middle, kBandMiddleColor);
    return image;
}

QString savedPicture(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed save is
    // recorded and the path is returned anyway. PNG is lossless, so the colours survive.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

bool nearPreviewColor(const QColor &a, const QColor &b)
{
    return themetest::nearColor(a, b, 12);
}

class Watermark : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 360, 60);
        // The window owns the selector as its child, so the raw pointer is valid only until
        // window.reset().
        selector = new WatermarkSelector(window.get());
        selector->setGeometry(10, 10, 340, 40);
        selector->retranslate();
        window->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        window.reset();
        ThemeTest::TearDown();
    }

    QPixmap preview(double ratio) const
    {
        // Size and colour are left invalid, so the 28-pixel side that the first test expects must
        // come from the icon itself.
        return selector->thumbIcon()->animatedPixmap(ratio, QSize(), QColor(), CAnimationState());
    }

    // Each test runs on a new fixture and so in a new folder, which is why file names such as
    // logo.png can repeat. The folder is removed with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    WatermarkSelector *selector = nullptr;
};

} // namespace

TEST_F(Watermark, PreviewIsTheCentredSquareOfThePicture)
{
    // The landscape size comes last, so the checks after the loop see band-300.png.
    for (const QSize size : {QSize(90, 270), QSize(300, 100)}) {
        SCOPED_TRACE(size.width());
        selector->setFilePath(
            savedPicture(dir, QStringLiteral("band-%1.png").arg(size.width()), threeBandPicture(size)));
        for (double ratio : {1.0, 1.5}) {
            const QPixmap pixmap = preview(ratio);
            // Pixmap sizes count device pixels: 28 at ratio 1.0, 42 at 1.5.
            const int side = qRound(28 * ratio);
            ASSERT_EQ(pixmap.size(), QSize(side, side));
            EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
            const QImage image = pixmap.toImage();
            // Every pixel of the square is the middle band; smoothing may blend the outermost row.
            for (int y = 1; y < side - 1; ++y) {
                for (int x = 1; x < side - 1; ++x)
                    ASSERT_TRUE(nearPreviewColor(image.pixelColor(x, y), kBandMiddleColor))
                        << x << "," << y << " at " << ratio;
            }
        }
    }
    // What the user sees: the button paints the preview beside the file name.
    const QImage shown = themetest::picture(*selector, themetest::kBackdrop);
    // geometry() is relative to the button's parent, so it serves as picture coordinates only
    // while the button is a direct child of the selector.
    const QRect button = selector->thumbButton()->geometry();
    int green = 0;
    int red = 0;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            green += nearPreviewColor(shown.pixelColor(x, y), kBandMiddleColor) ? 1 : 0;
            red += nearPreviewColor(shown.pixelColor(x, y), kBandEdgeColor) ? 1 : 0;
        }
    }
    // The 28 x 28 preview without its outermost ring, 676 of 784 pixels, as the blended ring may
    // miss the tolerance.
    EXPECT_GE(green, 26 * 26);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(selector->thumbButton()->text(), QStringLiteral("band-300.png"));
}

// On a file system that ignores case the second save overwrites the first, so two separate files
// exist only where case counts.
TEST_F(Watermark, NamesThatDifferInLetterCaseAreTwoFiles)
{
    QImage red(QSize(40, 40), QImage::Format_RGB32);
    red.fill(kBandEdgeColor);
    const QString upper = savedPicture(dir, QStringLiteral("Logo.png"), red);
    QImage blue(QSize(40, 40), QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString lower = savedPicture(dir, QStringLiteral("logo.png"), blue);
    QSignalSpy changed(selector, &WatermarkSelector::filePathChanged);

    selector->setFilePath(upper);
    selector->setFilePath(lower);
    // A comparison that ignored case would drop the second call and leave the count at 1.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().first().toString(), lower);
    EXPECT_EQ(selector->filePath(), lower);
    EXPECT_EQ(selector->thumbButton()->text(), QStringLiteral("logo.png"));
    // (14, 14) is the centre of the preview; red here would mean a picture left over from the
    // first file.
    EXPECT_TRUE(nearPreviewColor(preview(1.0).toImage().pixelColor(14, 14), Qt::blue))
        << "the picture of the chosen file";

    selector->setFilePath(lower);
    EXPECT_EQ(changed.count(), 2) << "the same path again changes nothing";
}

TEST_F(Watermark, AFileThatIsNoPictureLeavesNoWatermark)
{
    const QString picture = savedPicture(dir, QStringLiteral("logo.png"), threeBandPicture(QSize(60, 60)));
    const QString fake = dir.filePath(QStringLiteral("notes.png"));
    {
        // The inner block closes the file, so the text is flushed to disk before the selector
        // reads it.
        QFile file(fake);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is text, not a picture");
    }
    // Starting from a good picture shows that the bad file clears the previous choice instead of
    // leaving it. The spy comes later, so it counts only the second call.
    selector->setFilePath(picture);
    ASSERT_FALSE(selector->thumbButton()->isHidden());
    QSignalSpy changed(selector, &WatermarkSelector::filePathChanged);
    selector->setFilePath(fake);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.first().first().toString().isEmpty());
    EXPECT_TRUE(selector->filePath().isEmpty());
    EXPECT_FALSE(selector->addButton()->isHidden());
    EXPECT_TRUE(selector->thumbButton()->isHidden());
    EXPECT_TRUE(selector->clearButton()->isHidden());
    EXPECT_EQ(selector->addButton()->text(), QStringLiteral("Добавить водяной знак"));
}

// 30000 x 30000 pixels in about 110 KB: decoded, 3.6 GB.
TEST_F(Watermark, APictureOverThePixelBudgetLeavesNoWatermarkUndecoded)
{
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(kvtest::writeBlackPng(huge, 30000, 30000));
    QSignalSpy changed(selector, &WatermarkSelector::filePathChanged);
    // Measured after the file is written, so that writing it does not count as growth.
    const long before = kvtest::peakMemoryKb();
    selector->setFilePath(huge);
    const long grownKb = kvtest::peakMemoryKb() - before;
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(selector->filePath().isEmpty());
    EXPECT_FALSE(selector->addButton()->isHidden());
    EXPECT_TRUE(selector->thumbButton()->isHidden());
    // The limit of 32 MB is far below a full decode: 30000 x 30000 x 4 bytes is 3.6 GB, and even
    // one byte per pixel would take 900 MB.
    EXPECT_LT(grownKb, 32 * 1024) << "peak memory grew by " << grownKb << " KB";
}

TEST_F(Watermark, InactiveItOffersNothingAndShowsThePreviewAgainWhenActive)
{
    const QString picture = savedPicture(dir, QStringLiteral("logo.png"), threeBandPicture(QSize(60, 60)));
    // The path is set while inactive, so the checks after setActive(true) prove that it was kept
    // and only its display was held back.
    selector->setActive(false);
    selector->setFilePath(picture);
    EXPECT_FALSE(selector->addButton()->isEnabled());
    EXPECT_FALSE(selector->addButton()->isHidden());
    EXPECT_TRUE(selector->thumbButton()->isHidden());
    EXPECT_TRUE(selector->clearButton()->isHidden());
    selector->setActive(true);
    EXPECT_TRUE(selector->addButton()->isHidden());
    EXPECT_FALSE(selector->thumbButton()->isHidden());
    EXPECT_FALSE(selector->clearButton()->isHidden());
    EXPECT_EQ(selector->clearButton()->toolTip(), QStringLiteral("Удалить водяной знак"));
    EXPECT_EQ(selector->thumbButton()->toolTip(), QDir::toNativeSeparators(picture));

    QSignalSpy changed(selector, &WatermarkSelector::filePathChanged);
    selector->clearButton()->clicked();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(selector->filePath().isEmpty());
    EXPECT_FALSE(selector->addButton()->isHidden());
}

TEST_F(Watermark, TheDialogOffersTheReadablePictureFormatsFromTheCurrentFolder)
{
    const QString first = savedPicture(dir, QStringLiteral("first.png"), threeBandPicture(QSize(60, 60)));
    // The second picture lies in another folder, so the folder check can tell the current file's
    // folder from that of the chosen one.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString second = savedPicture(other, QStringLiteral("second.png"), threeBandPicture(QSize(60, 90)));
    selector->setFilePath(first);

    QString title;
    QStringList filters;
    QString folder;
    // clicked() returns only after the modal dialog closes, so the timer must be set first: it
    // fires inside the dialog's event loop and answers it. The captured locals are still alive
    // then.
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(second);
        // QFileDialog makes accept() protected while QDialog has it public; the call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    selector->thumbButton()->clicked();

    EXPECT_EQ(title, QStringLiteral("Выбрать изображение…"));
    QString pattern;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        pattern += QStringLiteral("*.") + QString::fromLatin1(format) + QLatin1Char(' ');
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.first(), QStringLiteral("Изображения (") + pattern + QLatin1Char(')'));
    // An empty format list would satisfy the comparison above, so one known format is checked by
    // name.
    EXPECT_TRUE(filters.first().contains(QLatin1String("*.png ")));
    EXPECT_EQ(folder, QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(selector->filePath(), second);
}
