/*
 * Serves the editor's cursors from a table that is built once, on the first lookup. buildCursors
 * renders each picture for the main window's pixel ratio, and customCursor afterwards only reads
 * the result.
 */
#include "storage/customcursor.h"

#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/csystemtools.h"

#include <QHash>
#include <QPixmap>

namespace {

struct CursorPicture
{
    CustomCursorId id;
    const char *path;
    int hotX;
    int hotY;
};

QHash<int, QCursor> buildCursors()
{
    // The rows are keyed by id, so their order does not matter; an id without a row here gets the
    // default cursor.
    static const CursorPicture pictures[] = {
        {ClosedHandCursor, ":/mouse/closedHand.png", 3, 3},
        {OpenHandCursor, ":/mouse/openHand.png", 3, 3},
        {CropLeftCursor, ":/mouse/cropLeft.png", 11, 10},
        {CropRightCursor, ":/mouse/cropRight.png", 15, 10},
        {CornerLeftCursor, ":/mouse/cornerLeft.png", 15, 12},
        {CornerRightCursor, ":/mouse/cornerRight.png", 11, 12},
        {StretchLeftCursor, ":/mouse/stretchLeft.png", 11, 10},
        {StretchRightCursor, ":/mouse/stretchRight.png", 15, 10},
    };
    QHash<int, QCursor> cursors;
    for (const CursorPicture &picture : pictures) {
        QWidget *window = CSystemTools::instance().mainWindow();
        if (!window)
            continue;
        const CIcon *icon = CIconRepo::instance().icon(QString::fromLatin1(picture.path));
        const QPixmap pixmap = icon->pixmap(window->devicePixelRatioF(), QSize(), QColor(), CIcon::Normal);
        // Hot spots are in device-independent pixels, as QCursor expects them for a scaled pixmap.
        cursors.insert(picture.id, QCursor(pixmap, picture.hotX, picture.hotY));
    }
    return cursors;
}

} // namespace

QCursor customCursor(int id)
{
    // A local static is initialised on the first call only, so a later change of the window's
    // pixel ratio does not redraw the cursors.
    static const QHash<int, QCursor> cursors = buildCursors();
    return cursors.value(id, QCursor());
}
