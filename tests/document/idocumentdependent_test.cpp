/*
 * Checks how a dependent object attaches to a document and which notifications reach it
 * afterwards. Follower turns each handler call into a line of text, so a test can compare the
 * content and the order of calls in one step. The tests attach it either through the application's
 * current document or directly with rebind, then act on the document and read the recorded lines.
 * Clearing the record between steps keeps the lines of binding out of the later comparison.
 */
#include "tests/document/documentfixture.h"

#include "app/application.h"
#include "document/idocclipdependent.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

using namespace kvtest;

namespace {

// Records every handler call as one line.
class Follower : public QObject, public IDocClipDependent
{
public:
    // QObject stands first in the base list, so it is already constructed when this is handed to
    // IDocClipDependent.
    explicit Follower(quint32 mask)
        : IDocClipDependent(this, mask)
    {
    }

    QStringList calls;

protected:
    void onDocumentChanged(Document *document) override
    {
        // Null gets its own text, so losing the document is recorded as a call too.
        calls << QStringLiteral("document %1").arg(document ? document->uuid() : QStringLiteral("null"));
    }
    void onGraphicalDurationChanged(Time) override { calls << QStringLiteral("graphical"); }
    void onTotalDurationChanged(Time) override { calls << QStringLiteral("total"); }
    void onClipAdded(const QString &, const QString &) override { calls << QStringLiteral("added"); }
    void onCurrentClipChanged(DocClipPtr clip) override
    {
        calls << QStringLiteral("clip %1").arg(clip ? clip->uuid() : QStringLiteral("null"));
    }
    void onCurrentClipPropertyChanged(const QString &key, const QVariant &) override
    {
        calls << QStringLiteral("property %1").arg(key);
    }
};

class IDocumentDependentTest : public DocumentFixture
{
protected:
    // Must build the same text as onDocumentChanged records, or the comparisons below fail.
    QString uuidOf(Document *d) const { return QStringLiteral("document ") + d->uuid(); }
};

} // namespace

TEST_F(IDocumentDependentTest, BindsFromTheEventLoopWhenADocumentIsAlreadyCurrent)
{
    // The document becomes current before the follower exists, so no later change announces it.
    // The follower stays silent until events are processed; a virtual call from the base
    // constructor could not reach Follower's override anyway.
    Application::instance()->setCurrentDocument(doc.get());
    Follower follower(0);
    EXPECT_TRUE(follower.calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(follower.calls, QStringList{uuidOf(doc.get())});
    EXPECT_EQ(follower.document(), doc.get());
}

TEST_F(IDocumentDependentTest, SameDocumentTwiceBindsOnceAndDurationsFollowEveryBind)
{
    Follower follower(IDocumentDependent::DurationSignals);
    // Binding to null is reported even on a follower that had no document, but without any
    // duration lines.
    follower.rebind(nullptr);
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("document null")});

    follower.calls.clear();
    // Two calls give three lines, not six: the document first, then both durations, and nothing
    // for the repeat.
    follower.rebind(doc.get());
    follower.rebind(doc.get());
    EXPECT_EQ(follower.calls, (QStringList{uuidOf(doc.get()), QStringLiteral("graphical"), QStringLiteral("total")}));
}

TEST_F(IDocumentDependentTest, SignalsOfThePreviousDocumentNoLongerArrive)
{
    Follower follower(IDocumentDependent::ClipSignals);
    // Here the follower already exists, so the switch reaches it without a run of the event loop.
    Application::instance()->setCurrentDocument(doc.get());
    addVideo(secs(0));
    EXPECT_TRUE(follower.calls.contains(QStringLiteral("added")));

    Document other(DocType::Pro, 16.0 / 9.0);
    Application::instance()->setCurrentDocument(&other);
    // Drops the line for the switch itself; addVideo then still edits doc, which is no longer the
    // one followed.
    follower.calls.clear();
    addVideo(secs(10));
    EXPECT_TRUE(follower.calls.isEmpty());
}

TEST_F(IDocumentDependentTest, DestroyedDocumentUnbinds)
{
    Follower follower(IDocumentDependent::ClipSignals);
    auto *temporary = new Document(DocType::Pro, 16.0 / 9.0);
    follower.rebind(temporary);
    follower.calls.clear();
    // The null call arrives during the delete, with no event processing in between.
    delete temporary;
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("document null")});
    EXPECT_EQ(follower.document(), nullptr);
}

TEST_F(IDocumentDependentTest, FollowsPropertiesOfItsOwnClipOnly)
{
    Follower follower(0);
    follower.rebind(doc.get());
    const QString first = addVideo(secs(0));
    const QString second = addVideo(secs(10));

    follower.calls.clear();
    // Setting the same clip again adds no second line.
    follower.setCurrentClip(doc->clip(first));
    follower.setCurrentClip(doc->clip(first));
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("clip ") + first});

    follower.calls.clear();
    // The same edit is made to both clips, and only the one on the current clip is recorded. This
    // works with a mask of 0, so following the current clip needs no mask bit.
    doc->setClipProperty(second, PropertyKeys::Volume, 50, Enums::DontMerge);
    EXPECT_TRUE(follower.calls.isEmpty());
    doc->setClipProperty(first, PropertyKeys::Volume, 50, Enums::DontMerge);
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("property Volume")});
}
