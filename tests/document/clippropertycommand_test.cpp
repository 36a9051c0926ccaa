/*
 * Drives single-property changes through the document's undo stack and checks when a later change
 * is folded into the command before it, and what undo and redo then restore. The outcome is read
 * from the stack's count, the command on top and the clips' own values. Adding a clip takes a
 * place on the stack too, so counts and positions allow for it. Other tests build commands without
 * pushing them, to read what they target or to run them after their document is destroyed.
 */
#include "tests/document/documentfixture.h"

#include "document/clippropertycommand.h"
#include "document/createclipcommand.h"
#include "document/deleteclipcommand.h"
#include "document/docaspectcommand.h"

#include <QSignalSpy>
#include <QUndoStack>

using namespace kvtest;
namespace PK = PropertyKeys;

namespace {

struct MergeCase
{
    const char *name;
    // The second change: on the first clip or the other one, which key, value and strategy.
    bool otherClip;
    const char *key;
    int value;
    Enums::CommandMergeStrategy strategy;
    int expectedCommands; // on the stack after both changes
};

class ClipPropertyMerge : public DocumentFixture, public ::testing::WithParamInterface<MergeCase>
{
};

} // namespace

// The first change is the same in each case, Volume 60 on the first clip under the same-clip rule.
// The any-clip case still ends with one command, so the second change's strategy is the one that
// governs.
TEST_P(ClipPropertyMerge, LaterStrategyDecides)
{
    const MergeCase c = GetParam();
    const QString a = addVideo(Time());
    const QString b = addVideo(secs(10));
    // Taken after both clips are added, so the undo loop below stops before it would take the
    // clips themselves away.
    const int base = doc->undoStack()->count();

    doc->setClipProperty(a, PK::Volume, 60, Enums::SamePropSameClip);
    doc->setClipProperty(c.otherClip ? b : a, QString::fromLatin1(c.key), c.value, c.strategy);
    EXPECT_EQ(doc->undoStack()->count() - base, c.expectedCommands) << c.name;

    // Undoing everything gives back the state from before the first change.
    while (doc->undoStack()->index() > base)
        doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(100)) << c.name;
    EXPECT_EQ(doc->clip(b)->property(PK::Volume), QVariant(100)) << c.name;
}

// Setting the held value again on the same clip adds no command even under DontMerge, while the
// same value on another clip does. Tests are named by index because googletest allows only
// letters, digits and underscores there, which rules out the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Strategies, ClipPropertyMerge,
    ::testing::Values(MergeCase{"same key, same clip", false, "Volume", 70, Enums::SamePropSameClip, 1},
                      MergeCase{"same key, other clip, same-clip rule", true, "Volume", 70, Enums::SamePropSameClip, 2},
                      MergeCase{"same key, other clip, any-clip rule", true, "Volume", 70, Enums::SamePropAnyClip, 1},
                      MergeCase{"never merge", false, "Volume", 70, Enums::DontMerge, 2},
                      MergeCase{"identical repeat is absorbed", false, "Volume", 60, Enums::DontMerge, 1},
                      MergeCase{"identical key and value on another clip", true, "Volume", 60, Enums::DontMerge, 2},
                      MergeCase{"other key", false, "Contrast", 60, Enums::SamePropAnyClip, 2}),
    [](const ::testing::TestParamInfo<MergeCase> &info) { return std::to_string(info.index); });

TEST_F(DocumentFixture, MergedVolumeUndoesToTheFirstOldValue)
{
    const QString a = addVideo(Time());
    doc->setClipProperty(a, PK::Volume, 50, Enums::SamePropSameClip);
    doc->setClipProperty(a, PK::Volume, 20, Enums::SamePropSameClip);
    // Position 0 holds the clip's creation, so position 1 is the merged change: 100 to 50 to 20,
    // kept as 100 to 20.
    const auto *command = dynamic_cast<const ClipPropertyCommand *>(doc->undoStack()->command(1));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(doc->undoStack()->count(), 2);
    EXPECT_EQ(command->oldValue(), QVariant(100));
    EXPECT_EQ(command->newValue(), QVariant(20));
    EXPECT_EQ(command->text(), QStringLiteral("Изменение громкости"));
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(20));

    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(100));
    doc->undoStack()->redo();
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(20));
}

// Positions 0 and 1 create the clips, 2 takes b to 30 and 3 takes a to 50; the last change, b to
// 80, merges into 3. That command then has one old value, 100, and one new value, 80, for both
// clips, so undo puts b at 100 rather than 30 and redo moves a from 100 to 80.
TEST_F(DocumentFixture, AnyClipMergeUndoesBothClipsToTheFirstOldValue)
{
    const QString a = addVideo(Time());
    const QString b = addVideo(secs(10));
    doc->setClipProperty(b, PK::Volume, 30, Enums::DontMerge);
    doc->setClipProperty(a, PK::Volume, 50, Enums::DontMerge);
    doc->setClipProperty(b, PK::Volume, 80, Enums::SamePropAnyClip);
    ASSERT_EQ(doc->undoStack()->count(), 4);
    const auto *command = dynamic_cast<const ClipPropertyCommand *>(doc->undoStack()->command(3));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->clipUuids(), (QSet<QString>{a, b}));
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(50));
    EXPECT_EQ(doc->clip(b)->property(PK::Volume), QVariant(80));

    doc->undoStack()->undo();
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(100));
    EXPECT_EQ(doc->clip(b)->property(PK::Volume), QVariant(100));
    doc->undoStack()->redo();
    EXPECT_EQ(doc->clip(a)->property(PK::Volume), QVariant(80));
    EXPECT_EQ(doc->clip(b)->property(PK::Volume), QVariant(80));
}

TEST_F(DocumentFixture, CommandsKnowWhatTheyTarget)
{
    const QString a = addPhoto(Time(), secs(2));
    const ClipPropertyCommand property(doc.get(), a, PK::Hue, 0, 5, Enums::SamePropAnyClip);
    EXPECT_EQ(property.targetType(), Enums::PhotoClip);
    EXPECT_EQ(property.commandType(), Enums::ClipProperty);
    EXPECT_EQ(property.id(), 1);
    EXPECT_EQ(property.mergeStrategy(), Enums::SamePropAnyClip);
    EXPECT_EQ(property.clipUuids(), QSet<QString>{a});

    const DeleteClipCommand remove(doc.get(), a, videoTrack);
    EXPECT_EQ(remove.targetType(), Enums::PhotoClip);
    EXPECT_EQ(remove.commandType(), Enums::DeleteClip);
    // QUndoStack does not try to merge commands whose id is -1.
    EXPECT_EQ(remove.id(), -1);

    const CreateClipCommand create(doc.get(), Enums::AudioClip, videoTrack, audio.uuid, Time(), Time(), {});
    EXPECT_EQ(create.targetType(), Enums::AudioClip);
    EXPECT_TRUE(create.clipUuid().isEmpty());

    const DocAspectCommand aspect(doc.get(), 2.0);
    EXPECT_EQ(aspect.targetType(), Enums::UndefinedClip);
    EXPECT_DOUBLE_EQ(aspect.oldAspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(aspect.text(), QStringLiteral("Изменение пропорций"));

    // A ClipPropertyCommand never merges another kind of command.
    ClipPropertyCommand merging(doc.get(), a, PK::Hue, 0, 5, Enums::SamePropAnyClip);
    EXPECT_FALSE(merging.mergeWith(&aspect));
}

// The commands are locals rather than pushed, so they outlive the document. redo and undo must
// then return without touching it, and document() reads null.
TEST(UndoCommands, DoNothingOnceTheDocumentIsGone)
{
    auto doc = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    ClipPropertyCommand property(doc.get(), QStringLiteral("{a}"), PropertyKeys::Volume, 1, 2, Enums::DontMerge);
    DeleteClipCommand remove(doc.get(), QStringLiteral("{a}"), QString());
    DocAspectCommand aspect(doc.get(), 1.0);
    doc.reset();
    property.redo();
    property.undo();
    remove.redo();
    remove.undo();
    aspect.redo();
    aspect.undo();
    EXPECT_EQ(aspect.document(), nullptr);
}

TEST_F(DocumentFixture, DestroyingTheDocumentWithUndoneClipsIsClean)
{
    const QString a = addVideo(Time());
    // A weak reference, so that the test itself does not keep the clip alive. Once the document is
    // gone nothing else may hold the clip either, though its creation had been undone.
    QWeakPointer<DocClip> weak = doc->clip(a).toWeakRef();
    doc->undoStack()->undo();
    doc.reset();
    EXPECT_TRUE(weak.isNull());
}
