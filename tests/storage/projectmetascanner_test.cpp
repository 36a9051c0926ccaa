/*
 * Checks a scanner that reads JSON from a device, reports whether the top value is complete and
 * well formed, and hands back the raw text of one top-level member. Each test builds its bytes in
 * memory and passes them through one helper, which scans first and asks for the member afterwards.
 * A table pins single inputs, a second test moves the member over a block boundary, and a third
 * runs generated files that Qt's parser has accepted. Member text is compared byte for byte, so
 * spacing inside it matters.
 */
#include "storage/projectmetascanner.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

namespace {

struct ScanResult
{
    bool whole = false;
    bool found = false;
    QByteArray text;
};

// The member name is fixed here, so the inputs are built around the key Meta. Buffer and scanner
// are new on each call, so nothing found in one input can show up in the next.
ScanResult scanned(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ProjectMetaScanner scanner("Meta");
    ScanResult result;
    result.whole = scanner.scan(buffer);
    result.found = scanner.hasMember();
    result.text = scanner.memberText();
    return result;
}

TEST(ProjectMetaScanner, FindsTheMemberAndChecksTheWholeObject)
{
    // A complete object without Meta is whole but not found, so the two flags are separate
    // answers. In the nesting rows the top object counts as a level: 1023 brackets make 1024
    // levels and pass, 1024 make 1025 and fail.
    const struct Case
    {
        const char *what;
        QByteArray file;
        bool whole;
        bool found;
        QByteArray text;
    } cases[] = {
        {"alone", R"({"Meta": {"Uuid": "{x}"}})", true, true, R"({"Uuid": "{x}"})"},
        {"after a library whose strings hold braces, quotes and escapes",
         R"({"Library": {"Clips": [{"T": "a}\"{[\\", "N": [1, 2, {"x": null}]}]}, "Meta": {"T": "}"}, "Timeline": {}})",
         true, true, R"({"T": "}"})"},
        {"after a byte-order mark", "\xEF\xBB\xBF{\"Meta\":{}}", true, true, "{}"},
        {"spelt with an escape", R"({"\u004deta": {"a": 1}})", true, true, R"({"a": 1})"},
        {"a plain value", R"({"Meta": 5 , "Other": true})", true, true, "5"},
        {"twice: the last counts", R"({"Meta": {"a": 1}, "Meta": {"a": 2}})", true, true, R"({"a": 2})"},
        {"a key of the library is not the member", R"({"Library": {"Meta": 1}})", true, false, ""},
        {"none", R"({"Library": {}})", true, false, ""},
        {"empty object", "{ }\n", true, false, ""},
        {"cut inside the timeline", R"({"Meta": {"a": 1}, "Timeline": {"Tracks": [)", false, true, R"({"a": 1})"},
        {"cut inside a string", R"({"Meta": {"a": "xy)", false, false, ""},
        {"something after the object", R"({"Meta": {}} x)", false, true, "{}"},
        {"an array: whole, without members", R"([{"Meta": {}}])", true, false, ""},
        {"brackets that do not match", R"({"Library": [{"a": 1]}, "Meta": {}})", false, false, ""},
        {"a top object closed by a bracket", R"({"Meta": {}])", false, true, "{}"},
        {"nesting at the limit", "{\"Meta\": 1, \"L\": " + QByteArray(1023, '[') + QByteArray(1023, ']') + "}", true,
         true, "1"},
        {"nesting past the limit", "{\"Meta\": 1, \"L\": " + QByteArray(1024, '[') + QByteArray(1024, ']') + "}", false,
         true, "1"},
        {"a trailing comma", R"({"Meta": {}, })", false, true, "{}"},
        {"a missing colon", R"({"Meta" {}})", false, false, ""},
        {"nothing", "", false, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ScanResult result = scanned(c.file);
        EXPECT_EQ(result.whole, c.whole);
        if (c.whole) {
            EXPECT_EQ(result.found, c.found);
            EXPECT_EQ(result.text, c.text);
        }
    }
}

// The file is read in blocks of 64 KiB: a member that starts in one and ends in the next is whole.
TEST(ProjectMetaScanner, AMemberAcrossTwoBlocks)
{
    // The x run starts at offset 13 and the member's value at padding + 24. With 65536 - 30 the
    // 15-byte value starts at 65530 and is split by the boundary; with 65536 - 20 the quoted key,
    // at 65532 to 65537, is split instead. The last two put the boundary inside the x run, so the
    // member lies wholly in the second block.
    for (const int padding : {65536 - 30, 65536 - 20, 65536 - 12, 65536}) {
        SCOPED_TRACE(padding);
        const QByteArray file = "{\"Library\": \"" + QByteArray(padding, 'x') + "\", \"Meta\": {\"Uuid\": \"{x}\"}}";
        const ScanResult result = scanned(file);
        EXPECT_TRUE(result.whole);
        EXPECT_EQ(result.text, R"({"Uuid": "{x}"})");
    }
}

// A value of random strings (with quotes, escapes and brackets inside them, of every length around
// the scanner's 16-byte steps), numbers and nesting.
QByteArray randomValue(std::mt19937 &random, int depth)
{
    static const char alphabet[] = "ab{}[]\"\\ :,x";
    // Past depth 3 the value is forced to be a string, which ends the recursion. A start at depth
    // 0 allows four nested containers, a start at 2 allows two.
    const int kind = depth > 3 ? 0 : int(random() % 3);
    if (kind == 0) {
        QByteArray text = "\"";
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) {
            // sizeof counts the literal's closing zero byte, so one is taken off to keep it out of
            // the text.
            const char byte = alphabet[random() % (sizeof(alphabet) - 1)];
            if (byte == '"' || byte == '\\')
                text += '\\';
            text += byte;
        }
        return text + '"';
    }
    const bool object = kind == 1;
    QByteArray text = object ? "{" : "[";
    const int members = int(random() % 5);
    for (int i = 0; i < members; ++i) {
        if (i > 0)
            text += ", ";
        if (object)
            text += "\"k" + QByteArray::number(i) + "\": ";
        text += random() % 4 == 0 ? QByteArray::number(int(random() % 1000)) : randomValue(random, depth + 1);
    }
    return text + (object ? "}" : "]");
}

TEST(ProjectMetaScanner, FindsTheMemberAfterRandomValuesAsTheParserDoes)
{
    // The fixed seed makes each run draw the same values, so a failing round can be repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const QByteArray meta = randomValue(random, 2);
        const QByteArray file = "{\"Library\": " + randomValue(random, 0) + ", \"Meta\": " + meta +
                                ", \"Timeline\": " + randomValue(random, 0) + "}";
        QJsonParseError error{};
        const QJsonObject top = QJsonDocument::fromJson(file, &error).object();
        // The parser vouches for the generated text first, so a scan that fails afterwards is not
        // the generator's doing.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << file.constData();
        const ScanResult result = scanned(file);
        EXPECT_TRUE(result.whole);
        EXPECT_TRUE(result.found);
        EXPECT_EQ(result.text, meta);
        // Cut anywhere inside, the object is not whole.
        const int cut = int(random() % file.size());
        EXPECT_FALSE(scanned(file.left(cut)).whole) << cut;
    }
}

} // namespace
