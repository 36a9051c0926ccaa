// The sample text of a font face, read from small font files the test writes: only the table
// directory and the name table, which is all the reader looks at. Records are picked as a user of an
// English system expects (US English first, else the first record), and damaged files give nothing.
#include "platform/desktop/systemfontcollection.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FontNameRecord
{
    quint16 platform;
    quint16 encoding;
    quint16 language;
    quint16 nameId;
    QString text;
};

void appendBe16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

void appendBe32(QByteArray &bytes, quint32 value)
{
    appendBe16(bytes, quint16(value >> 16));
    appendBe16(bytes, quint16(value & 0xFFFF));
}

QByteArray encodedName(const FontNameRecord &record)
{
    QByteArray bytes;
    if (record.platform == 1)
        return record.text.toLatin1();
    for (QChar c : record.text)
        appendBe16(bytes, c.unicode());
    return bytes;
}

QByteArray nameTableBytes(const std::vector<FontNameRecord> &records)
{
    QByteArray table;
    QByteArray strings;
    appendBe16(table, 0);
    appendBe16(table, quint16(records.size()));
    appendBe16(table, quint16(6 + 12 * records.size()));
    for (const FontNameRecord &record : records) {
        const QByteArray text = encodedName(record);
        appendBe16(table, record.platform);
        appendBe16(table, record.encoding);
        appendBe16(table, record.language);
        appendBe16(table, record.nameId);
        appendBe16(table, quint16(text.size()));
        appendBe16(table, quint16(strings.size()));
        strings += text;
    }
    return table + strings;
}

// One face: its table directory (at `at` in the file) with a single name table placed after it.
QByteArray fontFaceBytes(const QByteArray &table, quint32 at)
{
    QByteArray bytes;
    appendBe32(bytes, 0x00010000);
    appendBe16(bytes, 1);
    appendBe16(bytes, 16);
    appendBe16(bytes, 0);
    appendBe16(bytes, 0);
    appendBe32(bytes, 0x6E616D65); // name
    appendBe32(bytes, 0);
    appendBe32(bytes, at + 12 + 16);
    appendBe32(bytes, quint32(table.size()));
    return bytes + table;
}

QString writeFontFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const FontNameRecord kFamilyRecord{3, 1, 0x0409, 1, QStringLiteral("Kv Test")};

} // namespace

TEST(SystemFontCollection, SampleTextPrefersUsEnglishElseTheFirstRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char *name;
        std::vector<FontNameRecord> records;
        QString expected;
    } cases[] = {
        {"english",
         {kFamilyRecord,
          {1, 0, 0, 19, QStringLiteral("Mac sample")},
          {3, 1, 0x0407, 19, QStringLiteral("Beispiel")},
          {3, 1, 0x0409, 19, QStringLiteral("Съешь ещё этих булок")}},
         QStringLiteral("Съешь ещё этих булок")},
        {"first",
         {{3, 1, 0x0407, 19, QStringLiteral("Beispiel")}, {3, 1, 0x040C, 19, QStringLiteral("Exemple")}},
         QStringLiteral("Beispiel")},
        {"mac only", {kFamilyRecord, {1, 0, 0, 19, QStringLiteral("Abc")}}, QStringLiteral("Abc")},
        {"none", {kFamilyRecord, {3, 1, 0x0409, 2, QStringLiteral("Regular")}}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            writeFontFile(dir, QString::fromLatin1(c.name) + ".ttf", fontFaceBytes(nameTableBytes(c.records), 0));
        EXPECT_EQ(SystemFontCollection::sampleText(path, 0), c.expected);
        EXPECT_TRUE(SystemFontCollection::sampleText(path, 1).isEmpty()) << "a single font has one face";
    }
}

TEST(SystemFontCollection, SampleTextOfEachFaceOfACollection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray firstTable = nameTableBytes({kFamilyRecord});
    const QByteArray secondTable = nameTableBytes({kFamilyRecord, {3, 1, 0x0409, 19, QStringLiteral("Second face")}});
    QByteArray header;
    appendBe32(header, 0x74746366); // ttcf
    appendBe32(header, 0x00010000);
    appendBe32(header, 2);
    const quint32 firstAt = 12 + 8;
    const QByteArray first = fontFaceBytes(firstTable, firstAt);
    const quint32 secondAt = firstAt + quint32(first.size());
    appendBe32(header, firstAt);
    appendBe32(header, secondAt);
    const QString path = writeFontFile(dir, "pair.ttc", header + first + fontFaceBytes(secondTable, secondAt));
    EXPECT_TRUE(SystemFontCollection::sampleText(path, 0).isEmpty());
    EXPECT_EQ(SystemFontCollection::sampleText(path, 1), QStringLiteral("Second face"));
    EXPECT_TRUE(SystemFontCollection::sampleText(path, 2).isEmpty());
}

TEST(SystemFontCollection, DamagedFilesGiveNoSampleText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray good = fontFaceBytes(nameTableBytes({{3, 1, 0x0409, 19, QStringLiteral("Sample")}}), 0);
    ASSERT_EQ(SystemFontCollection::sampleText(writeFontFile(dir, "good.ttf", good), 0), QStringLiteral("Sample"));

    QByteArray countTooLarge = good;
    // The record count claims more records than the table holds.
    countTooLarge[12 + 16 + 2] = char(0x7F);
    QByteArray stringOutside = good;
    // The string's offset points past the table.
    stringOutside[12 + 16 + 6 + 10] = char(0x40);
    QByteArray tableOutside = good;
    // The directory places the name table past the end of the file.
    tableOutside[12 + 8] = char(0x10);
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"truncated", good.left(20), QString()},
        {"text", QByteArray("not a font at all, only some text"), QString()},
        {"empty", QByteArray(), QString()},
        // Only the records the table really holds are read.
        {"count", countTooLarge, QStringLiteral("Sample")},
        {"string", stringOutside, QString()},
        {"table", tableOutside, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemFontCollection::sampleText(writeFontFile(dir, QString::fromLatin1(c.name), c.bytes), 0),
                  c.expected);
    }
    EXPECT_TRUE(SystemFontCollection::sampleText(dir.filePath("missing.ttf"), 0).isEmpty());
}

// Symbol faces with a Unicode map (fonts-urw-base35's dingbats and Greek symbols), which fontconfig
// does not flag, are told by what they cover: no Latin letter. A text face is none.
TEST(SystemFontCollection, FacesWithoutLatinLettersAreSymbolFaces)
{
    QHash<QString, bool> symbolFamily;
    for (const SystemFontFace &face : SystemFontCollection::faces())
        symbolFamily[face.family] = symbolFamily.value(face.family) || face.symbol;
    for (const char *family : {"D050000L", "Standard Symbols PS"}) {
        SCOPED_TRACE(family);
        ASSERT_TRUE(symbolFamily.contains(QLatin1String(family))) << "installed by scripts/setup.sh";
        EXPECT_TRUE(symbolFamily.value(QLatin1String(family)));
    }
    ASSERT_TRUE(symbolFamily.contains(QStringLiteral("DejaVu Sans")));
    EXPECT_FALSE(symbolFamily.value(QStringLiteral("DejaVu Sans")));
}
