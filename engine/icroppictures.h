#pragma once

#include "document/docclip.h"

#include <QImage>
#include <QPixmap>
#include <QString>

// The crop editor's pictures of photo clips, asked for on the GUI thread.
class ICropPictures
{
public:
    virtual ~ICropPictures() = default;

    // The pixmap kept with the clip's state, or null.
    virtual QPixmap clipPixmap(const QString &clipUuid) = 0;
    virtual void setClipPixmap(const QString &clipUuid, const QPixmap &pixmap) = 0;
    // The whole source picture of a photo clip as the editor shows it, and the rotation it carries.
    virtual QImage photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees) = 0;
};
