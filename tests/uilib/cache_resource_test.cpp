/*
 * Checks a pixmap cache keyed by strings: what an entry costs, which entries leave when the limit
 * is reached, and what a refused insert does to the entries already there. Costs are in kilobytes
 * while the limit is set in megabytes, so a limit of 1 leaves room for 1024. Pixmaps are built to
 * an exact cost, which lets each test work out beforehand what fits, and fill colours tell entries
 * apart where the content matters.
 */
#include "uilib/icons/cresourcecache.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A pixmap of about the given cost in kilobytes at depth 32 (256 pixels per kilobyte).
QPixmap pixmapOfKb(int kilobytes, QRgb fill = 0xff102030)
{
    // One row is 256 pixels of 4 bytes, exactly 1024 bytes, so the height is the cost in
    // kilobytes.
    QImage image(256, kilobytes, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return QPixmap::fromImage(image);
}

} // namespace

TEST(CacheResource, CostIsKilobytesAtLeastOne)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // 100 x 100 x 4 is 40000 bytes, or 39.06 KB, rounded down to 39.
    EXPECT_EQ(CResourceCache::costOf(QPixmap::fromImage(image)), 39);
    QImage small(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    // 400 bytes would round down to 0; the floor of 1 keeps tiny pixmaps from being free.
    EXPECT_EQ(CResourceCache::costOf(QPixmap::fromImage(small)), 1);
    EXPECT_EQ(CResourceCache::costOf(pixmapOfKb(1100)), 1100);
}

TEST(CacheResource, TooLargePixmapFailsAndDropsTheOldOneUnderItsString)
{
    CResourceCache cache;
    cache.setCacheLimit(1);
    ASSERT_TRUE(cache.insert(QStringLiteral("a"), pixmapOfKb(100)));
    ASSERT_TRUE(cache.insert(QStringLiteral("b"), pixmapOfKb(100)));
    // 1100 KB can never fit into 1024, so the insert fails without first evicting a and b to make
    // room.
    EXPECT_FALSE(cache.insert(QStringLiteral("big"), pixmapOfKb(1100)));
    EXPECT_FALSE(cache.find(QStringLiteral("big")));
    EXPECT_TRUE(cache.find(QStringLiteral("a")));
    EXPECT_TRUE(cache.find(QStringLiteral("b")));
    // The refused insert still removes the old a: a miss is better than returning a pixmap the
    // caller meant to replace.
    EXPECT_FALSE(cache.insert(QStringLiteral("a"), pixmapOfKb(1100)));
    EXPECT_FALSE(cache.find(QStringLiteral("a")));
    EXPECT_TRUE(cache.find(QStringLiteral("b")));
}

TEST(CacheResource, ReplacementReturnsTheSecondPixmap)
{
    CResourceCache cache;
    ASSERT_TRUE(cache.insert(QStringLiteral("k"), pixmapOfKb(4, 0xffff0000)));
    // Both pixmaps cost the same, so only the pixel colour shows which one is stored.
    ASSERT_TRUE(cache.insert(QStringLiteral("k"), pixmapOfKb(4, 0xff00ff00)));
    QPixmap found;
    ASSERT_TRUE(cache.find(QStringLiteral("k"), &found));
    EXPECT_EQ(found.toImage().pixel(0, 0), 0xff00ff00u);
}

TEST(CacheResource, LeastRecentlyUsedGoFirst)
{
    CResourceCache cache;
    cache.setCacheLimit(1); // 1024 KB: three of 300 KB fit, a fourth pushes the oldest out
    for (const char *key : {"one", "two", "three"})
        ASSERT_TRUE(cache.insert(QLatin1String(key), pixmapOfKb(300)));
    ASSERT_TRUE(cache.find(QStringLiteral("one"))); // now the most recently used
    // The total would be 1200 KB. After the lookup of one, the oldest entry is two, and dropping
    // it brings the total to 900.
    ASSERT_TRUE(cache.insert(QStringLiteral("four"), pixmapOfKb(300)));
    EXPECT_FALSE(cache.find(QStringLiteral("two")));
    EXPECT_TRUE(cache.find(QStringLiteral("one")));
    EXPECT_TRUE(cache.find(QStringLiteral("three")));
    EXPECT_TRUE(cache.find(QStringLiteral("four")));
    // Key numbers of evicted items are reused without mixing the strings up.
    ASSERT_TRUE(cache.insert(QStringLiteral("five"), pixmapOfKb(300, 0xff0000ff)));
    QPixmap five;
    ASSERT_TRUE(cache.find(QStringLiteral("five"), &five));
    // The colour, not just the hit, shows that the lookup leads to the new pixmap and not to an
    // earlier one.
    EXPECT_EQ(five.toImage().pixel(0, 0), 0xff0000ffu);
}

TEST(CacheResource, LimitZeroEmptiesAndRefusesAndClearForgetsEverything)
{
    CResourceCache cache;
    ASSERT_TRUE(cache.insert(QStringLiteral("x"), pixmapOfKb(2)));
    // Lowering the limit evicts at once, without waiting for the next insert.
    cache.setCacheLimit(0);
    EXPECT_FALSE(cache.find(QStringLiteral("x")));
    EXPECT_FALSE(cache.insert(QStringLiteral("y"), pixmapOfKb(1)));

    // Twenty entries of 2 KB take 40 KB out of 10 MB, so nothing is evicted and the misses below
    // come from clear() alone.
    cache.setCacheLimit(10);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(cache.insert(QString::number(i), pixmapOfKb(2)));
    cache.clear();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(cache.find(QString::number(i))) << i;
    // The cache works on after clearing.
    ASSERT_TRUE(cache.insert(QStringLiteral("again"), pixmapOfKb(2)));
    EXPECT_TRUE(cache.find(QStringLiteral("again")));
}
