#pragma once

#include <QMap>
#include <QString>

class QWidget;

// What the projects page asks of the application shell, which stands above the pages: the file
// suffix of project packages and the two dialogs of a package's way out and in (where to write it
// and what it carries; which folder an imported project's media go to). The shell registers itself
// at start-up; tests register a fake. Without one the page neither exports nor imports. GUI thread
// only.
class IProjectsShell
{
public:
    virtual ~IProjectsShell() = default;

    // The registered shell, or null.
    static IProjectsShell *instance();
    // Null unregisters; a shell unregisters itself before it goes away.
    static void setInstance(IProjectsShell *shell);

    // The package file suffix, without the dot.
    virtual QString projectFileSuffix() const = 0;
    // Asks for the package file and what it carries (DocumentsStorage::ExportDocumentMode), showing
    // the bytes each mode needs; false when the user cancelled.
    virtual bool askExportTarget(const QString &projectTitle, const QMap<int, qint64> &modeSizes, QWidget *parent,
                                 QString *filePath, int *mode) = 0;
    // Asks which folder the media of the package's project are copied into; false when cancelled.
    // The user may pick another package meanwhile: chosenPackage receives the one to import.
    virtual bool askImportFolder(const QString &packagePath, QWidget *parent, QString *folder,
                                 QString *chosenPackage) = 0;
};
