// The top-level member scan that reads a project file's Meta without parsing the rest.

#include "storage/jsontoplevel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// valueEnd is one past the value's last byte. Both offsets count bytes, so the text must be the
// one that was scanned.
QByteArray valueOf(const QByteArray &text, const JsonTopLevelMember &member)
{
    return text.mid(member.valueBegin, member.valueEnd - member.valueBegin);
}

TEST(JsonTopLevel, FindsEveryMemberAndItsText)
{
    // Starts with a UTF-8 byte order mark and varies the spaces around colons. Brackets and an
    // escaped quote inside strings must not end a value. The value of B ends in two backslashes
    // and a quote: the first backslash escapes the second, so that quote does close the string.
    const QByteArray text = "\xEF\xBB\xBF {\n \"A\" : {\"x\": \"}\\\"{\", \"y\": [1, {\"z\": []}]},\n"
                            "\"B\":\"te\\\\\",\"C\" :-1.5e3 , \"D\":[\"]\"], \"E\": true,\"F\":null}\n";
    QVector<JsonTopLevelMember> members;
    ASSERT_TRUE(scanJsonTopLevel(text, members));
    ASSERT_EQ(members.size(), 6);
    EXPECT_EQ(members[0].key, "A");
    EXPECT_EQ(valueOf(text, members[0]), "{\"x\": \"}\\\"{\", \"y\": [1, {\"z\": []}]}");
    EXPECT_EQ(valueOf(text, members[1]), "\"te\\\\\"");
    EXPECT_EQ(valueOf(text, members[2]), "-1.5e3");
    EXPECT_EQ(valueOf(text, members[3]), "[\"]\"]");
    EXPECT_EQ(valueOf(text, members[4]), "true");
    EXPECT_EQ(members[5].key, "F");
    EXPECT_EQ(valueOf(text, members[5]), "null");
}

TEST(JsonTopLevel, StopsAfterTheWantedMember)
{
    // What follows the member is never looked at, broken or not.
    const QByteArray text = "{\"Library\": {\"Clips\": []}, \"Meta\": {\"Uuid\": \"u\"}, \"Timeline\": {{{";
    QVector<JsonTopLevelMember> members;
    ASSERT_TRUE(scanJsonTopLevel(text, members, "Meta"));
    // Members passed on the way are kept too, and the wanted one comes last: Library, then Meta.
    ASSERT_EQ(members.size(), 2);
    const QJsonObject meta = QJsonDocument::fromJson(valueOf(text, members.last())).object();
    EXPECT_EQ(meta.value("Uuid").toString(), "u");
    // Without a wanted key the scan goes on to the broken Timeline value and fails.
    EXPECT_FALSE(scanJsonTopLevel(text, members));
}

TEST(JsonTopLevel, MatchesWhatTheWriterProduces)
{
    const QJsonObject top{{"Meta", QJsonObject{{"Title", "a \"quoted\" {title}"}}},
                          {"Library", QJsonObject{{"Clips", QJsonArray{1, 2}}}},
                          {"Timeline", QJsonObject{}}};
    for (const auto format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
        const QByteArray text = QJsonDocument(top).toJson(format);
        QVector<JsonTopLevelMember> members;
        ASSERT_TRUE(scanJsonTopLevel(text, members));
        ASSERT_EQ(members.size(), 3);
        for (const JsonTopLevelMember &member : qAsConst(members)) {
            // The wrapper object lets the cut-out text be parsed whatever kind of value it is, and
            // a cut one byte short or long would break the parse.
            const QByteArray wrapped = "{\"v\":" + valueOf(text, member) + "}";
            EXPECT_EQ(QJsonDocument::fromJson(wrapped).object().value("v"), top.value(QString::fromUtf8(member.key)))
                << member.key.constData();
        }
    }
}

TEST(JsonTopLevel, RejectsWhatIsNoObject)
{
    // Covers a missing colon, an unquoted key, input that is empty or no object, and texts cut off
    // after a number, inside a string and after a nested object.
    QVector<JsonTopLevelMember> members;
    for (const QByteArray &text :
         {QByteArray(), QByteArray("not json"), QByteArray("[1]"), QByteArray("{\"a\" 1}"), QByteArray("{\"a\": 1"),
          QByteArray("{\"a\": \"open"), QByteArray("{a: 1}"), QByteArray("{\"a\": {\"b\": 1}")})
        EXPECT_FALSE(scanJsonTopLevel(text, members)) << text.constData();
    // The vector comes straight from the failed scans, so a successful one must leave nothing of
    // theirs in it.
    EXPECT_TRUE(scanJsonTopLevel("{ }", members));
    EXPECT_TRUE(members.isEmpty());
}

} // namespace
