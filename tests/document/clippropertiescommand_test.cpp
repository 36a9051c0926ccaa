#include "tests/document/documentfixture.h"

#include "document/clippropertiescommand.h"
#include "document/clippropertystore.h"

#include <QSignalSpy>
#include <QUndoStack>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

class ClipPropertiesCommandTest : public DocumentFixture
{
protected:
    QVariant value(const QString &clip, QLatin1String key) const { return doc->clip(clip)->property(key); }
    static QString key(QLatin1String constant) { return ClipPropertyStore::keyText(constant); }
};

} // namespace

// Changes of several keys on several clips, one of them set twice, in one step: redo sets them in the
// order given, undo gives every clip the values it held before, and the step goes back and forth.
TEST_F(ClipPropertiesCommandTest, OneStepSetsEveryValueAndUndoGivesEachBack)
{
    const QString a = addVideo(Time());
    const QString b = addPhoto(secs(10), secs(5));
    const int steps = doc->undoStack()->count();
    ASSERT_EQ(value(a, PK::Volume), QVariant(100));
    ASSERT_EQ(value(b, PK::Brightness), QVariant(0));
    ASSERT_FALSE(value(b, PK::Hue).isNull());
    const QVariant hueBefore = value(b, PK::Hue);

    QSignalSpy changes(doc.get(), &Document::clipPropertyChanged);
    ClipPropertiesCommand::Changes edits{{doc->clip(a), key(PK::Volume), 40},
                                         {doc->clip(b), key(PK::Brightness), 12},
                                         {doc->clip(a), key(PK::Volume), 70},
                                         {doc->clip(b), key(PK::Hue), 30}};
    doc->undoStack()->push(new ClipPropertiesCommand(doc.get(), QStringLiteral("several"), edits));

    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(value(a, PK::Volume), QVariant(70)) << "the later value of a key set twice stays";
    EXPECT_EQ(value(b, PK::Brightness), QVariant(12));
    EXPECT_EQ(value(b, PK::Hue), QVariant(30));
    ASSERT_EQ(changes.size(), 4) << "each change announced as it is made";
    EXPECT_EQ(changes.at(0).at(0).toString(), a);
    EXPECT_EQ(changes.at(0).at(2), QVariant(40));
    EXPECT_EQ(changes.at(2).at(2), QVariant(70));

    doc->undoStack()->undo();
    EXPECT_EQ(value(a, PK::Volume), QVariant(100)) << "back to the value before the first of the two";
    EXPECT_EQ(value(b, PK::Brightness), QVariant(0));
    EXPECT_EQ(value(b, PK::Hue), hueBefore);

    doc->undoStack()->redo();
    EXPECT_EQ(value(a, PK::Volume), QVariant(70));
    EXPECT_EQ(value(b, PK::Brightness), QVariant(12));
    EXPECT_EQ(value(b, PK::Hue), QVariant(30));
}

// A held clip that is not in the document (deleted before the step) is left alone, as a change by
// uuid would find nothing; brought back, it keeps the values it had.
TEST_F(ClipPropertiesCommandTest, AClipOutOfTheDocumentIsLeftAlone)
{
    const QString a = addVideo(Time());
    const QString b = addVideo(secs(10));
    const DocClipPtr gone = doc->clip(b);
    doc->deleteClip(b);
    ASSERT_FALSE(doc->clip(b));

    QSignalSpy changes(doc.get(), &Document::clipPropertyChanged);
    doc->undoStack()->push(new ClipPropertiesCommand(
        doc.get(), QStringLiteral("two"), {{doc->clip(a), key(PK::Volume), 50}, {gone, key(PK::Volume), 20}}));
    EXPECT_EQ(value(a, PK::Volume), QVariant(50));
    EXPECT_EQ(gone->property(PK::Volume), QVariant(100));
    EXPECT_EQ(changes.size(), 1);

    doc->undoStack()->undo(); // the step
    doc->undoStack()->undo(); // the deletion
    ASSERT_EQ(doc->clip(b), gone);
    EXPECT_EQ(value(a, PK::Volume), QVariant(100));
    EXPECT_EQ(value(b, PK::Volume), QVariant(100));
}
