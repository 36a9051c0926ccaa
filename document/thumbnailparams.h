#pragma once

#include "foundation/enums.h"
#include "foundation/time.h"

#include <QBrush>
#include <QMetaType>
#include <QString>

// What the projects page shows as a project's picture: a frame of the first scene, a colour, and the
// title placed on that scene. The document recomputes it lazily after edits of its first scene.
struct ThumbnailParams
{
    QString filePath;                                // source media of the first visual clip
    Time mediaDuration;                              // of that source
    Time point;                                      // position in the source to show: the clip's left trim
    QString libUuid;                                 // library item of the source
    Enums::ClipType clipType = Enums::UndefinedClip; // UndefinedClip: no thumbnail
    QBrush brush;                                    // meaningful for ColorClip only
    QString title;                                   // rich text of the first title placed on the clip
};

Q_DECLARE_METATYPE(ThumbnailParams)
