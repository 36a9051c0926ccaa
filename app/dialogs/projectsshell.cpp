/*
 * Runs the package dialogs for the projects page and hands their answers back through pointers.
 * Both questions build a dialog on the stack, run it to its end and copy the choices out before it
 * is destroyed.
 */
#include "app/dialogs/projectsshell.h"

#include "app/application.h"
#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/importdocumentdialog.h"

ProjectsShell::ProjectsShell(const FreeSpaceSource *freeSpace)
    : m_freeSpace(freeSpace)
{
}

QString ProjectsShell::projectFileSuffix() const
{
    return Application::projectFileSuffix();
}

bool ProjectsShell::askExportTarget(const QString &projectTitle, const QMap<int, qint64> &modeSizes, QWidget *parent,
                                    QString *filePath, int *mode)
{
    ExportDocumentDialog dialog(projectTitle, parent, m_freeSpace);
    dialog.setModeSizes(modeSizes);
    // Any result but Export leaves the caller's variables untouched; after Export, a null pointer
    // just skips that answer.
    if (dialog.exec() != ExportDocumentDialog::ExportButton)
        return false;
    if (filePath)
        *filePath = dialog.filePath();
    if (mode)
        *mode = dialog.exportMode();
    return true;
}

bool ProjectsShell::askImportFolder(const QString &packagePath, QWidget *parent, QString *folder,
                                    QString *chosenPackage)
{
    ImportDocumentDialog dialog(packagePath, parent, m_freeSpace);
    if (dialog.exec() != ImportDocumentDialog::ImportButton)
        return false;
    if (folder)
        *folder = dialog.importFolder();
    if (chosenPackage)
        *chosenPackage = dialog.projectFilePath();
    return true;
}
