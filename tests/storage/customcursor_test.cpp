#include "storage/customcursor.h"

#include "uilib/csystemtools.h"

#include <QPixmap>
#include <gtest/gtest.h>

// The cursor table is made once per run, and ctest runs every case in its own process, so each case
// below sees the first request of its run.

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
    CSystemTools::instance().setMainWindow(nullptr);
    EXPECT_EQ(customCursor(OpenHandCursor).shape(), Qt::ArrowCursor);
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);
    EXPECT_EQ(customCursor(OpenHandCursor).shape(), Qt::ArrowCursor);
    CSystemTools::instance().setMainWindow(nullptr);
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
