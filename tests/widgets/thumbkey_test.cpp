// The key string of a thumbnail request: the cache's key and the generator's request id. Written as
// its fields joined by line feeds, in the order of the request, and read back field by field.

#include "widgets/thumbkey.h"

#include <gtest/gtest.h>

namespace thumbkeytest {

// The expected strings pin the format: ten fields, with the vertical flip before the horizontal
// one, flags as 1 or 0, and the rotation last.
TEST(ThumbKey, JoinsItsFieldsWithLineFeedsInTheirOrder)
{
    ThumbKey key;
    key.ownerId = QStringLiteral("{5a0242a6-de14-11e9-8a34-2a2ae2dbcce4}");
    key.path = QStringLiteral("/media/Отпуск.mp4");
    key.kind = 2;
    key.size = QSize(128, 96);
    key.pixelRatio = 1.25;
    key.position = 20000000;
    key.flipVertical = true;
    key.rotation = 270;
    EXPECT_EQ(key.toString(), QStringLiteral("{5a0242a6-de14-11e9-8a34-2a2ae2dbcce4}\n/media/Отпуск.mp4\n2\n128\n96\n"
                                             "1.25\n20000000\n1\n0\n270"));
    // Only video keeps its position: a photo at another position is the same picture.
    key.kind = 32;
    // The ratio is written with two decimals, so 1.5 becomes "1.50", and the position of 20000000
    // set above now comes out as 0.
    key.pixelRatio = 1.5;
    EXPECT_EQ(key.toString(), QStringLiteral("{5a0242a6-de14-11e9-8a34-2a2ae2dbcce4}\n/media/Отпуск.mp4\n32\n128\n96\n"
                                             "1.50\n0\n1\n0\n270"));
}

TEST(ThumbKey, ReadsBackWhatItWrote)
{
    struct Case
    {
        const char *name;
        QString owner;
        QString path;
    };
    // The third case holds both a backslash followed by the letter n and a real line feed, so the
    // two must stay distinct in the text. Its path also ends in a backslash, which must not merge
    // with the separator after it.
    const Case cases[] = {
        {"plain", QStringLiteral("{8418c5a6-dd74-11e9-8a34-2a2ae2dbcce4}"), QStringLiteral("/home/u/clip.mp4")},
        {"a line feed in the file name", QString(), QStringLiteral("/home/u/two\nlines.mp4")},
        {"line feeds and backslashes", QStringLiteral("odd\\nid\n"), QStringLiteral("/a\\b\\n\n\\")},
        {"empty fields", QString(), QString()},
    };
    for (const Case &c : cases) {
        ThumbKey key;
        key.ownerId = c.owner;
        key.path = c.path;
        // Kind 2 is needed here: kind 32 would write the position as 0, and the -5 below would not
        // come back.
        key.kind = 2;
        key.size = QSize(-1, -1);
        // 2.0 fits in two decimals without loss, so the exact comparison after reading holds.
        key.pixelRatio = 2.0;
        key.position = -5;
        key.flipHorizontal = true;
        key.rotation = 90;
        const QString text = key.toString();
        // Ten fields need nine separators. A tenth line feed would mean that one from the owner or
        // path got through unescaped and would shift every field after it.
        EXPECT_EQ(text.count(QLatin1Char('\n')), 9) << c.name;
        const ThumbKey back = ThumbKey::fromString(text);
        EXPECT_EQ(back.ownerId, c.owner) << c.name;
        EXPECT_EQ(back.path, c.path) << c.name;
        EXPECT_EQ(back.kind, 2);
        EXPECT_EQ(back.size, QSize(-1, -1));
        EXPECT_EQ(back.pixelRatio, 2.0);
        EXPECT_EQ(back.position, -5);
        EXPECT_FALSE(back.flipVertical);
        EXPECT_TRUE(back.flipHorizontal);
        EXPECT_EQ(back.rotation, 90);
        // Writing the key again must give the same text, or one request could end up under two
        // cache keys.
        EXPECT_EQ(back.toString(), text) << c.name;
    }
}

TEST(ThumbKey, ReadsTheOrientationOnlyWhenItIsThere)
{
    // The text stops after the position, so both flips and the rotation keep their defaults.
    const ThumbKey seven = ThumbKey::fromString(QStringLiteral("id\n/p.jpg\n32\n10\n20\n1.00\n0"));
    EXPECT_EQ(seven.path, QStringLiteral("/p.jpg"));
    EXPECT_EQ(seven.size, QSize(10, 20));
    EXPECT_FALSE(seven.flipVertical);
    EXPECT_FALSE(seven.flipHorizontal);
    EXPECT_EQ(seven.rotation, 0);
    // A flag is set when its number reads and is not 0.
    const ThumbKey flags = ThumbKey::fromString(QStringLiteral("id\n/p.jpg\n32\n10\n20\n1.00\n0\n7\nx"));
    EXPECT_TRUE(flags.flipVertical);
    EXPECT_FALSE(flags.flipHorizontal);
}

// The whole id has to match: braces, dashes in their places, and hex digits of either case. One
// digit too few or a character after the closing brace is enough to refuse it, as is a braced run
// of "../", which would lead a file name out of its directory.
TEST(ThumbKey, OnlyBracedUuidsMayNameFiles)
{
    struct Case
    {
        const char *id;
        bool safe;
    };
    const Case cases[] = {
        {"{0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a61}", true},
        {"{0A2E6C8E-3F54-4D8E-9C1A-2B7D5F0E4A61}", true},
        {"0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a61", false},
        {"{0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a6}", false},
        {"{0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a61}.", false},
        {"{0a2e6c8e+3f54-4d8e-9c1a-2b7d5f0e4a61}", false},
        {"{0a2e6c8e-3f54-4d8e-9c1a-2b7d5f0e4a6*}", false},
        {"{../../../../../../../../../../../etc}", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbKey::isFileSafeOwnerId(QString::fromLatin1(c.id)), c.safe) << c.id;
}

} // namespace thumbkeytest
