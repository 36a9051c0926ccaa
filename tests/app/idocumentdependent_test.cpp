/*
 * Checks when an object that depends on a document binds to it, what a repeated bind does, and
 * when signals stop arriving. Two followers write their handler calls as lines of text in call
 * order, and the cases compare that list after driving a follower through the application's
 * current document or directly through rebind. The first automatic bind arrives from the event
 * loop, not inside the constructor, so the cases about it turn the loop before they look. Cases
 * interested only in later calls clear the list first.
 */
#include "tests/document/documentfixture.h"

#include "app/application.h"
#include "document/idocclipdependent.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <functional>

using namespace kvtest;

namespace {

// Records every handler call as one line.
class Follower : public QObject, public IDocClipDependent
{
public:
    explicit Follower(quint32 mask)
        : IDocClipDependent(this, mask)
    {
    }

    QStringList calls;

protected:
    void onDocumentChanged(Document *document) override
    {
        // Losing the document is reported through this same handler with a null pointer, so the
        // uuid is read only behind the check.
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

// A follower whose constructor turns the event loop midway, as a page that lets a splash screen paint
// between its construction stages does; each bind records whether the follower was whole by then.
class SlowFollower : public QObject, public IDocumentDependent
{
public:
    explicit SlowFollower(const std::function<void()> &midway)
        : IDocumentDependent(this, DurationSignals, FirstBind::AfterConstruction)
    {
        // A bind queued too early would be delivered here, before the switch, or in the second
        // turn below, after it; either would be recorded as "half-built".
        QCoreApplication::processEvents();
        if (midway)
            midway();
        QCoreApplication::processEvents();
        // Set before finishConstruction, so that a bind it leads to is recorded as "whole".
        m_whole = true;
        finishConstruction();
    }

    QStringList calls;

protected:
    void onDocumentChanged(Document *document) override
    {
        calls << QStringLiteral("%1 document %2")
                     .arg(m_whole ? QStringLiteral("whole") : QStringLiteral("half-built"),
                          document ? document->uuid() : QStringLiteral("null"));
    }
    void onGraphicalDurationChanged(Time) override { calls << QStringLiteral("graphical"); }

private:
    bool m_whole = false;
};

class IDocumentDependentTest : public DocumentFixture
{
protected:
    QString uuidOf(Document *d) const { return QStringLiteral("document ") + d->uuid(); }
};

} // namespace

TEST_F(IDocumentDependentTest, BindsFromTheEventLoopWhenADocumentIsAlreadyCurrent)
{
    Application::instance()->setCurrentDocument(doc.get());
    Follower follower(0);
    // Construction alone must leave the list empty, although a document is already current.
    EXPECT_TRUE(follower.calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(follower.calls, QStringList{uuidOf(doc.get())});
    EXPECT_EQ(follower.document(), doc.get());
}

// Whatever was current when construction began or became current meanwhile, the one bind comes after
// the constructor, to the document current then.
TEST_F(IDocumentDependentTest, AFollowerThatTurnsTheEventLoopWhileBuiltBindsOnlyOnceWhole)
{
    Document other(DocType::Pro, 16.0 / 9.0);
    struct Case
    {
        const char *name;
        Document *currentBefore;
        Document *switchedMidway; // null: no switch
        Document *expected;
    };
    const Case cases[] = {
        {"current before", doc.get(), nullptr, doc.get()},
        {"another switched to midway", doc.get(), &other, &other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Application::instance()->setCurrentDocument(c.currentBefore);
        SlowFollower follower([&c] {
            if (c.switchedMidway)
                Application::instance()->setCurrentDocument(c.switchedMidway);
        });
        // Both loop turns and finishConstruction are over by now, yet the bind still waits for the
        // next turn.
        EXPECT_TRUE(follower.calls.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(follower.calls,
                  (QStringList{QStringLiteral("whole document ") + c.expected->uuid(), QStringLiteral("graphical")}));
        EXPECT_EQ(follower.document(), c.expected);
    }
}

TEST_F(IDocumentDependentTest, SameDocumentTwiceBindsOnceAndDurationsFollowEveryBind)
{
    Follower follower(IDocumentDependent::DurationSignals);
    // The first rebind counts even when it is to null, and brings no duration calls after it.
    follower.rebind(nullptr);
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("document null")});

    follower.calls.clear();
    follower.rebind(doc.get());
    // Adds nothing: the three expected lines all come from the first rebind, the document before
    // its durations.
    follower.rebind(doc.get());
    EXPECT_EQ(follower.calls, (QStringList{uuidOf(doc.get()), QStringLiteral("graphical"), QStringLiteral("total")}));
}

TEST_F(IDocumentDependentTest, SignalsOfThePreviousDocumentNoLongerArrive)
{
    Follower follower(IDocumentDependent::ClipSignals);
    Application::instance()->setCurrentDocument(doc.get());
    addVideo(secs(0));
    // Looks for the line instead of comparing the whole list, which may also hold the calls of the
    // bind.
    EXPECT_TRUE(follower.calls.contains(QStringLiteral("added")));

    Document other(DocType::Pro, 16.0 / 9.0);
    Application::instance()->setCurrentDocument(&other);
    // Drops the lines of the switch, so that whatever appears next could come only from the
    // document left behind.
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
    delete temporary;
    // No event loop turn in between: the null call has to arrive during the delete itself.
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
    follower.setCurrentClip(doc->clip(first));
    // The same clip a second time must be silent, so one line is expected from two calls.
    follower.setCurrentClip(doc->clip(first));
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("clip ") + first});

    follower.calls.clear();
    // The unfollowed clip changes first; a follower that listened to the whole document would
    // record a line here.
    doc->setClipProperty(second, PropertyKeys::Volume, 50, Enums::DontMerge);
    EXPECT_TRUE(follower.calls.isEmpty());
    doc->setClipProperty(first, PropertyKeys::Volume, 50, Enums::DontMerge);
    EXPECT_EQ(follower.calls, QStringList{QStringLiteral("property Volume")});
}
