#pragma once

#include "uilib/windows/cdialog.h"

#include <memory>

class CButton;
class FolderLineEdit;
class FreeSpaceSource;

// Confirms the import of a project package: the package file (which the user may change) and the
// folder its media files are unpacked into, with a warning, which does not block, when that drive
// has less free space than the package's size. Both paths are remembered in the settings as soon as
// they change. exec returns 1 for "Импорт", 0 otherwise. GUI thread only.
class ImportDocumentDialog : public CDialog
{
public:
    enum ButtonIndex { CancelButton = 0, ImportButton = 1 };

    // freeSpace: where the free bytes come from (the file system when null); it must outlive the dialog.
    ImportDocumentDialog(const QString &packagePath, QWidget *parent, const FreeSpaceSource *freeSpace = nullptr);
    ~ImportDocumentDialog() override;

    QString projectFilePath() const;
    QString importFolder() const;
    // The title of the open-file dialog that picks the package first.
    static QString fileDialogTitle();

    void retranslateUi() override;

    // The parts, for the shell's tests and the pictures of the dialog.
    FolderLineEdit *projectFileEdit() const;
    FolderLineEdit *importFolderEdit() const;
    CButton *dialogButton(int index) const;

private:
    class Private;
    std::unique_ptr<Private> d;
};
