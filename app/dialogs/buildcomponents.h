#pragma once

#include <QList>
#include <QString>

// A library the editor is built with, as the build found it.
struct BuildComponent
{
    QString name;
    QString version;
    // Empty when the build could not tell.
    QString licence;
    QString rights;
};

// The libraries the editor links (Qt, FFmpeg and the system libraries), in link order, with the
// versions, licences and rights notices the build read when it was configured.
QList<BuildComponent> buildComponents();
