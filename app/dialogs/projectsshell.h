#pragma once

#include "pages/iprojectsshell.h"

class FreeSpaceSource;

// The shell's answers to the projects page: the package suffix, and the package export and import
// dialogs run modally over the page. GUI thread only.
class ProjectsShell : public IProjectsShell
{
public:
    // freeSpace: where the dialogs learn the free bytes (the file system when null); it must outlive
    // this object.
    explicit ProjectsShell(const FreeSpaceSource *freeSpace = nullptr);

    QString projectFileSuffix() const override;
    bool askExportTarget(const QString &projectTitle, const QMap<int, qint64> &modeSizes, QWidget *parent,
                         QString *filePath, int *mode) override;
    bool askImportFolder(const QString &packagePath, QWidget *parent, QString *folder, QString *chosenPackage) override;

private:
    const FreeSpaceSource *m_freeSpace = nullptr;
};
