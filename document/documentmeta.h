#pragma once

#include "document/doctype.h"
#include "document/thumbnailparams.h"
#include "foundation/time.h"

#include <QDateTime>
#include <QSize>
#include <QString>

// A document's metadata as the project file keeps it: what the project list shows without loading
// the library or the timeline.
struct DocumentMeta
{
    DocType docType = DocType::Pro;
    QString uuid;
    QString title;
    QDateTime createdTime;
    QDateTime modifiedTime;
    QString lastExportedPath;
    QSize size;
    double aspectRatio = 16.0 / 9.0;
    Time graphicalDuration;
    Time totalDuration;
    ThumbnailParams thumbnailParams;
};
