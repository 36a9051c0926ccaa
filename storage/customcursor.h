#pragma once

#include <QCursor>

// The editor's own mouse cursors, drawn from the pictures under ":/mouse/" (with their "@2x"
// variants for high-density screens) with fixed hot spots.
enum CustomCursorId {
    ClosedHandCursor = 0,
    OpenHandCursor = 1,
    CropLeftCursor = 2,
    CropRightCursor = 3,
    CornerLeftCursor = 4,
    CornerRightCursor = 5,
    StretchLeftCursor = 6,
    StretchRightCursor = 7,
};

// The cursor of that id; the arrow for an unknown id. The table is made on the first call at the main
// window's device pixel ratio; a first call before the main window exists leaves every cursor the
// arrow for the rest of the run.
QCursor customCursor(int id);
