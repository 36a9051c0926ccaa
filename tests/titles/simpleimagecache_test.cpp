/*
 * Drives an image cache of fixed capacity through insert, get, contains, remove and clear, and
 * reads its state back with keys() and count(). An insert of a new key and a get both move the key
 * to the front of the order, and an insert into a full cache drops the key at the back. The last
 * test works on one cache from eight threads and checks the state once they have finished.
 */
#include "titles/simpleimagecache.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Opaque colours read back unchanged from the premultiplied format, which the pixel checks rely
// on; values such as 1 have alpha 0 and serve only where no pixel is compared.
QImage filled(QRgb colour)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

TEST(SimpleImageCache, EvictsTheLeastRecentlyInsertedOrRead)
{
    simpleimagecache cache(2);
    EXPECT_TRUE(cache.insert("k1", filled(0xff000001)));
    EXPECT_TRUE(cache.insert("k2", filled(0xff000002)));
    // Reading k1 puts it ahead of k2, so the third insert evicts k2 although k1 went in first.
    EXPECT_EQ(cache.get("k1").pixel(0, 0), 0xff000001u);
    EXPECT_TRUE(cache.insert("k3", filled(0xff000003)));
    EXPECT_FALSE(cache.contains("k2"));
    EXPECT_TRUE(cache.contains("k1"));
    EXPECT_EQ(cache.keys(), (QVector<QString>{"k3", "k1"}));
}

TEST(SimpleImageCache, ContainsDoesNotRefresh)
{
    simpleimagecache cache(2);
    cache.insert("k1", filled(1));
    cache.insert("k2", filled(2));
    EXPECT_TRUE(cache.contains("k1"));
    cache.insert("k3", filled(3));
    EXPECT_FALSE(cache.contains("k1"));
    EXPECT_EQ(cache.keys(), (QVector<QString>{"k3", "k2"}));
}

TEST(SimpleImageCache, SecondInsertOfAKeyKeepsImageAndOrder)
{
    simpleimagecache cache(3);
    cache.insert("a", filled(0xff0000ff));
    cache.insert("b", filled(0xff00ff00));
    // An insert under a known key returns false and drops the new image: a stays blue instead of
    // turning red.
    EXPECT_FALSE(cache.insert("a", filled(0xffff0000)));
    EXPECT_EQ(cache.get("b").pixel(0, 0), 0xff00ff00u); // b was first already: order unchanged
    EXPECT_EQ(cache.keys(), (QVector<QString>{"b", "a"}));
    EXPECT_EQ(cache.get("a").pixel(0, 0), 0xff0000ffu);
}

TEST(SimpleImageCache, StoresADeepCopy)
{
    simpleimagecache cache(1);
    QImage image = filled(0xff112233);
    cache.insert("x", image);
    image.setPixel(0, 0, 0xffffffff);
    EXPECT_EQ(cache.get("x").pixel(0, 0), 0xff112233u);
    EXPECT_NE(cache.get("x").constBits(), image.constBits());
}

TEST(SimpleImageCache, RemoveClearAndUnknownKeys)
{
    simpleimagecache cache(0); // raised to the minimum of one
    EXPECT_EQ(cache.capacity(), 1);
    EXPECT_FALSE(cache.remove("none"));
    EXPECT_TRUE(cache.get("none").isNull());
    EXPECT_EQ(cache.count(), 0);
    cache.insert("a", filled(1));
    cache.insert("b", filled(2)); // capacity 1: a goes
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_TRUE(cache.remove("b"));
    EXPECT_EQ(cache.count(), 0);
    cache.insert("c", filled(3));
    cache.clear();
    EXPECT_FALSE(cache.contains("c"));
    EXPECT_TRUE(cache.keys().isEmpty());
}

// Many threads inserting, reading and removing at once must keep the invariant: each key once in
// the order, the same keys in the hash, never more than the capacity.
TEST(SimpleImageCache, ConcurrentUseKeepsTheInvariant)
{
    simpleimagecache cache(5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                // Thirteen keys compete for five places, so inserts can meet a full cache. As 4
                // and 13 share no factor, each thread applies each of the four cases to each key
                // within 52 rounds.
                const QString key = QString::number((i * 7 + t) % 13);
                switch (i % 4) {
                case 0:
                    cache.insert(key, filled(QRgb(0xff000000u | uint(i))));
                    break;
                // The reference is only valid until another thread changes the cache: not read here.
                case 1:
                    cache.get(key);
                    break;
                case 2:
                    cache.remove(key);
                    break;
                default:
                    EXPECT_LE(cache.count(), 5);
                    break;
                }
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // With the threads joined nothing changes the cache any more, so keys() and count() describe
    // the same state.
    const QVector<QString> keys = cache.keys();
    EXPECT_LE(keys.size(), 5);
    EXPECT_EQ(keys.size(), cache.count());
    for (const QString &key : keys) {
        EXPECT_EQ(keys.count(key), 1);
        EXPECT_TRUE(cache.contains(key));
    }
}
