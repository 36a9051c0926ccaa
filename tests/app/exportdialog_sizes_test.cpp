// Every size the export dialog offers can be encoded: on a laptop screen of 1366x768 and a screen of
// 1920x1080, each at device pixel ratios 1, 1.04, 1.25 and 1.5 (a screen of that size in device pixels
// added to Qt's offscreen platform as the primary one), every size of the resolution list, in mp4 and
// in webm, starts an export that ends with a file of that size, as ffprobe reads it. The project is a
// colour scene of a tenth of a second, so that even 4K takes a moment.

#include "tests/app/dialogtesting.h"
#include "tests/app/exportdialogtesting.h"
#include "tests/support/testenvironment.h"
#include "uilib/popup/ccombobase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using exportdialogtest::BoxAnswerer;
using exportdialogtest::ExportDialogTest;
using exportdialogtest::RecordingHost;
using exportdialogtest::waitFor;

namespace {

// A screen of the given size in device pixels, as the window system reports it.
class LaptopScreen : public QPlatformScreen
{
public:
    explicit LaptopScreen(const QSize &pixels)
        : m_pixels(pixels)
    {
    }
    QRect geometry() const override { return QRect(QPoint(0, 0), m_pixels); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_ARGB32_Premultiplied; }

private:
    QSize m_pixels;
};

// The sizes the resolution list offers, as its menu's items show them (the second text, "1920x1080").
QList<QSize> offeredSizes(CComboBase &combo)
{
    QList<QSize> sizes;
    for (CButton *item : dialogtest::comboMenuButtons(combo)) {
        const QStringList sides = item->secondText().split(QLatin1Char('x'));
        sizes << QSize(sides.value(0).toInt(), sides.value(1).toInt());
    }
    return sizes;
}

QSize probedSize(const QString &path)
{
    const QJsonObject answer = QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_streams"})).object();
    for (const QJsonValue &stream : answer.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        if (object.value("codec_type").toString() == "video")
            return QSize(object.value("width").toInt(), object.value("height").toInt());
    }
    return QSize();
}

class ExportDialogSizes : public ExportDialogTest
{
public:
    using ExportDialogTest::makeDialog;
    using ExportDialogTest::outputFolder;

protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        const QString main = m_tiny.mainVideoTrack(true);
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        colour.brush = QBrush(QColor(60, 60, 140));
        m_tiny.libraryModel()->mergeItems({colour});
        ASSERT_FALSE(m_tiny.createClip(Enums::ColorClip, main, colour.uuid, Time(), Time::fromMsecs(100)).isEmpty());
        m_tinyCurrent = std::make_unique<kvtest::CurrentDocument>(&m_tiny);
    }
    void TearDown() override
    {
        m_tinyCurrent.reset();
        ExportDialogTest::TearDown();
    }

    Document m_tiny{DocType::Pro, 16.0 / 9.0};
    std::unique_ptr<kvtest::CurrentDocument> m_tinyCurrent;
};

// The sizes the dialog offers for the format on each of the common screens, each size once.
QList<QSize> offeredOnCommonScreens(ExportDialogSizes &test, RecordingHost &host, const QString &format)
{
    QList<QSize> offers;
    for (const QSize &pixels : {QSize(1366, 768), QSize(1920, 1080)}) {
        for (const qreal ratio : {1.0, 1.04, 1.25, 1.5}) {
            SCOPED_TRACE(testing::Message() << pixels.width() << "x" << pixels.height() << " at " << ratio);
            auto *screen = new LaptopScreen(pixels);
            QWindowSystemInterface::handleScreenAdded(screen, true);
            EXPECT_EQ(QGuiApplication::primaryScreen(), screen->screen());
            QHighDpiScaling::setScreenFactor(screen->screen(), ratio);
            {
                auto dialog = test.makeDialog(&host, "offer");
                dialog->formatCombo()->setCurrentData(format);
                const QList<QSize> sizes = offeredSizes(*dialog->resolutionCombo());
                EXPECT_GE(sizes.size(), 7);
                for (const QSize &size : sizes) {
                    if (!offers.contains(size))
                        offers << size;
                }
            }
            QWindowSystemInterface::handleScreenRemoved(screen);
        }
    }
    return offers;
}

// Exports the project at each size; each export must end with a file of that size.
void exportEach(ExportDialogSizes &test, RecordingHost &host, const QString &format, const QList<QSize> &sizes)
{
    BoxAnswerer boxes(0);
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << format.toStdString() << " " << size.width() << "x" << size.height());
        const QString name = QStringLiteral("film%1x%2").arg(size.width()).arg(size.height());
        auto dialog = test.makeDialog(&host, name);
        dialog->formatCombo()->setCurrentData(format);
        dialog->resolutionCombo()->setCurrentData(size);
        dialog->qualityCombo()->setCurrentData(0);
        ASSERT_EQ(dialog->resolutionCombo()->currentData().toSize(), size);
        const int boxesBefore = boxes.texts.size();
        exportdialogtest::pressButton(*dialog, ExportDialog::ActionButton);
        ASSERT_TRUE(waitFor([&] {
            return dialog->currentPage() == ExportDialog::ResultPage || boxes.texts.size() > boxesBefore;
        })) << "the export neither ended nor failed";
        EXPECT_EQ(boxes.texts.size(), boxesBefore) << boxes.texts.value(boxesBefore).toStdString();
        const QString file = test.outputFolder() + "/" + name + "." + format;
        EXPECT_EQ(probedSize(file), size);
        QFile::remove(file);
        mediaencoder::instance()->waitUntilEnded(10000);
    }
}

TEST_F(ExportDialogSizes, EveryMp4SizeOfferedOnCommonScreensExportsToAFileOfThatSize)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (kvtest::dependenciesRequired())
            FAIL() << "scripts/test.sh runs this program on the offscreen platform, which this case adds screens to";
        GTEST_SKIP() << "adds screens to the offscreen platform";
    }
    RecordingHost host;
    const QList<QSize> sizes = offeredOnCommonScreens(*this, host, "mp4");
    ASSERT_FALSE(sizes.isEmpty());
    exportEach(*this, host, "mp4", sizes);
}

TEST_F(ExportDialogSizes, EveryWebmSizeOfferedOnCommonScreensExportsToAFileOfThatSize)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (kvtest::dependenciesRequired())
            FAIL() << "scripts/test.sh runs this program on the offscreen platform, which this case adds screens to";
        GTEST_SKIP() << "adds screens to the offscreen platform";
    }
    RecordingHost host;
    const QList<QSize> sizes = offeredOnCommonScreens(*this, host, "webm");
    ASSERT_FALSE(sizes.isEmpty());
    exportEach(*this, host, "webm", sizes);
}

} // namespace
