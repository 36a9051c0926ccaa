#pragma once
// The choices the export dialog offers: output sizes that fit the project's aspect ratio and the
// file type, and the four quality levels whose index the export job receives. The projects page
// builds the size lists too, one per known ratio, with an empty target.

#include <QList>
#include <QSize>
#include <QString>

struct ExportResolution
{
    QSize size;
    QString name;
    bool isDefault = false;
};

struct ExportQuality
{
    int index = 0;
    QString name;
    bool isDefault = false;
};

// Sizes for a project of width / height aspectRatio and a target file type ("mp4", "webm", "mp3",
// or empty), in display order; a "Как экран" row for the primary screen's size in device pixels (each
// side made even, as the encoders need) when it has the project's ratio and is not listed yet.
QList<ExportResolution> exportResolutions(double aspectRatio, const QString &target);

// The same for a given screen size in device pixels and platform answer; what the function above
// uses with the primary screen.
QList<ExportResolution> exportResolutions(double aspectRatio, const QString &target, const QSize &screenPixels,
                                          bool windows10);

// 0 "Низкое", 1 "Среднее", 2 "Высокое" (preselected), 3 "Максимальное".
QList<ExportQuality> exportQualityPresets();

// The large export sizes are gated on this answer. Linux builds answer as a current Windows 10
// does: every machine that runs the editor here has encoders for the large sizes.
bool isWindows10();
