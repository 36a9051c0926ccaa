#pragma once

#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelinetrackwidget.h"

#include <QDragEnterEvent>
#include <QLayout>
#include <QMimeData>
#include <QTest>

// Track rows in the tiles' host window over the tiles' project: the rows hold real tiles of real
// clips, drags carry the library's own MIME data, and the mouse comes through the window as a
// user's does.
namespace rowtest {

using tiletest::photo;
using tiletest::processEventsUntil;

class RowFixture : public tiletest::TileFixture
{
protected:
    void SetUp() override
    {
        TileFixture::SetUp();
        host->resize(1000, 300);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override
    {
        rows.clear();
        TileFixture::TearDown();
    }

    SimpleTimelineTrackWidget *row(int kind, int height = 240)
    {
        auto *r = new SimpleTimelineTrackWidget(kind, nullptr, host.get());
        r->setGeometry(0, 0, 1000, height);
        r->show();
        rows << r;
        return r;
    }

    // A tile of the clip appended to the row; strips get the width asked for.
    SimpleTimelineClipWidget *append(SimpleTimelineTrackWidget *r, const DocClipPtr &clip, int stripWidth = 100)
    {
        auto *t = new SimpleTimelineClipWidget(doc.get(), clip, r, r);
        if (t->isAudioTile())
            t->setFixedWidth(stripWidth);
        r->insertTile(r->itemCount() - 1, t);
        t->show();
        settle(r);
        return t;
    }

    static void settle(SimpleTimelineTrackWidget *r)
    {
        r->layout()->activate();
        QCoreApplication::processEvents();
    }

    // The row's widgets in layout order, the drop target as "T".
    static QStringList order(SimpleTimelineTrackWidget *r, const QList<QWidget *> &named, const QStringList &names)
    {
        QStringList out;
        for (int i = 0; i < r->itemCount(); ++i) {
            QWidget *w = r->widgetAt(i);
            if (!w)
                continue;
            out << (w == r->dropTarget() ? QStringLiteral("T") : names.value(named.indexOf(w), QStringLiteral("?")));
        }
        return out;
    }

    QMimeData *libraryData(const QStringList &uuids)
    {
        QModelIndexList indexes;
        for (const QString &uuid : uuids)
            indexes << doc->libraryModel()->indexByUuid(uuid);
        return doc->libraryModel()->mimeData(indexes);
    }

    QString presetItem(Enums::ClipType type)
    {
        MediaLibraryItem item;
        item.clipType = type;
        item.uuid = QUuid::createUuid().toString();
        item.title = QStringLiteral("preset");
        doc->libraryModel()->mergeItems({item});
        return item.uuid;
    }

    // A drag of library data entering the row at a point, then moving to it; whether the move was
    // taken.
    static bool enter(SimpleTimelineTrackWidget *r, const QMimeData *data, const QPoint &at)
    {
        QDragEnterEvent entering(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(r, &entering);
        return entering.isAccepted();
    }
    static bool move(SimpleTimelineTrackWidget *r, const QMimeData *data, const QPoint &at)
    {
        QDragMoveEvent moving(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(r, &moving);
        return moving.isAccepted();
    }

    // The mouse of the host window, as the platform delivers it.
    void press(const QPoint &inHost) { QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, inHost); }
    void moveMouse(const QPoint &inHost) { QTest::mouseMove(host->windowHandle(), inHost); }
    void release(const QPoint &inHost) { QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, inHost); }

    QList<QPointer<SimpleTimelineTrackWidget>> rows;
};

} // namespace rowtest
