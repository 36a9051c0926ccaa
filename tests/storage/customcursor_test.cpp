#include "storage/customcursor.h"

#include "uilib/csystemtools.h"

#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The cursor table is made once per run. The first case makes it with the main window set (no other
// case of this program asks for a cursor); the second sees the first request of a run of its own.

TEST(CustomCursor, EveryCursorHasItsPictureSizeAndHotSpot)
{
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);
    const struct
    {
        int id;
        QSize size;
        QPoint hotSpot;
    } rows[] = {
        {ClosedHandCursor, {16, 16}, {3, 3}},    {OpenHandCursor, {16, 16}, {3, 3}},
        {CropLeftCursor, {26, 20}, {11, 10}},    {CropRightCursor, {26, 20}, {15, 10}},
        {CornerLeftCursor, {26, 17}, {15, 12}},  {CornerRightCursor, {26, 17}, {11, 12}},
        {StretchLeftCursor, {26, 27}, {11, 10}}, {StretchRightCursor, {26, 27}, {15, 10}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        const QCursor cursor = customCursor(row.id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        const QPixmap pixmap = cursor.pixmap();
        EXPECT_EQ(pixmap.size() / pixmap.devicePixelRatio(), row.size);
        EXPECT_EQ(cursor.hotSpot(), row.hotSpot);
    }
    EXPECT_EQ(customCursor(9).shape(), Qt::ArrowCursor);
    EXPECT_EQ(customCursor(-1).shape(), Qt::ArrowCursor);
    CSystemTools::instance().setMainWindow(nullptr);
}

TEST(CustomCursor, ARequestBeforeTheMainWindowLeavesTheArrowForTheRun)
{
    // A fresh run of this program makes the first request, whichever cases ran before in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CSystemTools::instance().setMainWindow(nullptr);
            const int before = customCursor(OpenHandCursor).shape();
            QWidget mainWindow;
            CSystemTools::instance().setMainWindow(&mainWindow);
            const int after = customCursor(OpenHandCursor).shape();
            CSystemTools::instance().setMainWindow(nullptr);
            std::fprintf(stderr, "shape before %d after %d\n", before, after);
            std::exit(before == Qt::ArrowCursor && after == Qt::ArrowCursor ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "shape before 0 after 0");
}

TEST(CustomCursor, PicturesExistAtSingleAndDoubleDensity)
{
    const struct
    {
        const char *name;
        QSize size;
    } pictures[] = {{"closedHand", {16, 16}},  {"openHand", {16, 16}},    {"cropLeft", {26, 20}},
                    {"cropRight", {26, 20}},   {"cornerLeft", {26, 17}},  {"cornerRight", {26, 17}},
                    {"stretchLeft", {26, 27}}, {"stretchRight", {26, 27}}};
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.name);
        const QString base = QStringLiteral(":/mouse/") + QLatin1String(p.name);
        EXPECT_EQ(QImage(base + QStringLiteral(".png")).size(), p.size);
        EXPECT_EQ(QImage(base + QStringLiteral("@2x.png")).size(), p.size * 2);
    }
}
