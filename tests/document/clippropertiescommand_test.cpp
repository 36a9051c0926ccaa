#include "tests/document/documentfixture.h"

#include "document/clippropertiescommand.h"
#include "document/clippropertystore.h"
#include "document/transitioninfo.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <tuple>
#include <vector>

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

namespace {

// What a listener is told and what it reads of the clip as it is told.
struct Heard
{
    QString clip;
    QString key;
    QVariant value;
    QVariant read;

    bool operator==(const Heard &other) const
    {
        return std::tie(clip, key, value, read) == std::tie(other.clip, other.key, other.value, other.read);
    }
};

void PrintTo(const Heard &heard, std::ostream *out)
{
    *out << heard.clip.toStdString() << " " << heard.key.toStdString() << " " << heard.value.toString().toStdString();
}

// What property() reads of a clip, key by key: a key given back an invalid value reads as one the clip
// does not hold (undo gives a key the clip did not hold an invalid value, one change or many alike).
DocClip::PropertyHash readable(const DocClip &clip)
{
    DocClip::PropertyHash values = clip.properties();
    for (auto it = values.begin(); it != values.end();)
        it = it->isValid() ? std::next(it) : values.erase(it);
    return values;
}

} // namespace

// A step of values of every sort (kept in the store alone, or moving the clip, or turning a length into
// a trim; a transition's edge; a key the clip did not hold; a value it holds already; a clip named
// twice) tells a listener the same things, in the same order and with the clip already holding each
// value, as the same changes made one command at a time; undo and redo give the same property sets.
TEST_F(ClipPropertiesCommandTest, AStepIsHeardAndUndoneAsItsChangesOneAtATime)
{
    const QString a = addVideo(Time());
    const QString b = addPhoto(secs(10), secs(5));
    const QString c = addPhoto(secs(15), secs(5));
    const DocClipPtr clipA = doc->clip(a);
    const DocClipPtr clipB = doc->clip(b);
    const DocClipPtr clipC = doc->clip(c);
    ASSERT_TRUE(clipA && clipB && clipC);
    ASSERT_FALSE(clipB->hasProperty(PK::TransitionPath));
    const QVariant edge = QVariant::fromValue(TransitionInfo{secs(1), c, QStringLiteral("{t}")});
    const QVariant hue = clipB->property(PK::Hue);
    ClipPropertiesCommand::Changes edits{{clipA, key(PK::Volume), 40},
                                         {clipB, key(PK::RightTransition), edge},
                                         {clipA, key(PK::ClipDuration), QVariant::fromValue(secs(4))},
                                         {clipB, key(PK::Hue), hue},
                                         {clipC, key(PK::ClipPos), QVariant::fromValue(secs(16))},
                                         {clipB, key(PK::TransitionPath), QStringLiteral("{b}_{c}")},
                                         {clipA, key(PK::Volume), 70},
                                         {clipC, key(PK::Brightness), 12}};
    const auto properties = [&] {
        return std::vector<DocClip::PropertyHash>{clipA->properties(), clipB->properties(), clipC->properties()};
    };
    const auto readableProperties = [&] {
        return std::vector<DocClip::PropertyHash>{readable(*clipA), readable(*clipB), readable(*clipC)};
    };
    std::vector<Heard> heard;
    QObject::connect(doc.get(), &Document::clipPropertyChanged,
                     [&](const QString &clip, const QString &property, const QVariant &value) {
                         heard.push_back({clip, property, value, doc->clip(clip)->property(property)});
                     });
    const auto before = readableProperties();

    // One command a change, as the property panel makes them.
    for (const auto &edit : edits)
        doc->setClipProperty(edit.clip, edit.key, edit.newValue, Enums::DontMerge);
    const std::vector<Heard> heardOneByOne = heard;
    const auto after = properties();
    heard.clear();
    for (int step = 0; step < edits.size(); ++step)
        doc->undoStack()->undo();
    const std::vector<Heard> heardUndoingOneByOne = heard;
    const auto undone = properties();
    ASSERT_EQ(readableProperties(), before);
    heard.clear();

    // What the reference heard, from the requirement: the held value is not announced again, and a
    // trim-derived clip's length arrives as its right trim and then its length.
    const Time rightTrim = clipA->mediaDuration() - secs(4);
    const std::vector<Heard> expected{
        {a, key(PK::Volume), 40, 40},
        {b, key(PK::RightTransition), edge, edge},
        {a, key(PK::RightTrimSize), QVariant::fromValue(rightTrim), QVariant::fromValue(rightTrim)},
        {a, key(PK::ClipDuration), QVariant::fromValue(secs(4)), QVariant::fromValue(secs(4))},
        {c, key(PK::ClipPos), QVariant::fromValue(secs(16)), QVariant::fromValue(secs(16))},
        {b, key(PK::TransitionPath), QStringLiteral("{b}_{c}"), QStringLiteral("{b}_{c}")},
        {a, key(PK::Volume), 70, 70},
        {c, key(PK::Brightness), 12, 12}};
    EXPECT_EQ(heardOneByOne, expected);

    doc->undoStack()->push(new ClipPropertiesCommand(doc.get(), QStringLiteral("step"), edits));
    EXPECT_EQ(heard, heardOneByOne);
    EXPECT_EQ(properties(), after);
    EXPECT_EQ(doc->clipsOfTrackByPos(videoTrack), (QStringList{a, b, c}));
    heard.clear();
    doc->undoStack()->undo();
    EXPECT_EQ(heard, heardUndoingOneByOne);
    EXPECT_EQ(properties(), undone);
    EXPECT_EQ(readableProperties(), before);
    EXPECT_EQ(clipA->property(PK::Volume), QVariant(100));
    EXPECT_EQ(clipC->clipPos(), secs(15));
    heard.clear();
    doc->undoStack()->redo();
    EXPECT_EQ(heard, heardOneByOne);
    EXPECT_EQ(properties(), after);
}

// Without a listener the values are set and given back all the same.
TEST_F(ClipPropertiesCommandTest, AStepNobodyListensToStillSetsAndGivesBackItsValues)
{
    const QString a = addPhoto(Time(), secs(5));
    const QString b = addPhoto(secs(5), secs(5));
    const DocClipPtr clipA = doc->clip(a);
    const DocClipPtr clipB = doc->clip(b);
    const QVariant right = QVariant::fromValue(TransitionInfo{secs(1), b, QStringLiteral("{t}")});
    const QVariant left = QVariant::fromValue(TransitionInfo{secs(1), a, QStringLiteral("{t}")});
    const DocClip::PropertyHash beforeA = readable(*clipA);
    const DocClip::PropertyHash beforeB = readable(*clipB);
    doc->undoStack()->push(
        new ClipPropertiesCommand(doc.get(), QStringLiteral("edge"),
                                  {{clipA, key(PK::RightTransition), right}, {clipB, key(PK::LeftTransition), left}}));
    EXPECT_EQ(clipA->property(PK::RightTransition), right);
    EXPECT_EQ(clipB->property(PK::LeftTransition), left);
    const DocClip::PassView view = clipA->passViewOnEditingThread();
    ASSERT_TRUE(view.right.transition);
    EXPECT_EQ(*view.right.transition, QStringLiteral("{t}"));
    EXPECT_EQ(*view.right.neighbour, b);
    EXPECT_EQ(view.right.size, secs(1));
    doc->undoStack()->undo();
    EXPECT_EQ(readable(*clipA), beforeA);
    EXPECT_EQ(readable(*clipB), beforeB);
    EXPECT_FALSE(clipA->passViewOnEditingThread().right.transition);
}
