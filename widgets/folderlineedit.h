#pragma once

#include "uilib/edits/clinedit.h"

class CButton;

// A read-only path field with a folder button at its right end. Mode 0 reveals the path in the file
// manager; mode 1 chooses a folder and mode 2 a file, each through the system's dialog. The field
// keeps only paths that exist.
class FolderLineEdit : public CLinEdit
{
    Q_OBJECT

public:
    enum Mode { Reveal = 0, ChooseFolder = 1, ChooseFile = 2 };

    FolderLineEdit(int mode, const QString &initialPath, QWidget *parent = nullptr);
    ~FolderLineEdit() override;

    // False, and nothing changes, when the path does not exist.
    bool setPath(const QString &path);
    // The displayed text.
    QString path() const;
    void setButtonToolTip(const QString &toolTip);
    void setDialogTitle(const QString &title);
    void setFileFilter(const QString &filter);
    CButton *browseButton() const;

    // Where a field for a remembered folder starts: that folder when it still exists, else the default
    // folder (CSettingsStorage::defaultDesktopPath).
    static QString startFolder(const QString &remembered);
    // What keeps files from being written into the folder, as the message under its field says it
    // (none chosen, missing, not a folder, not writable); empty when they can be.
    static QString folderProblem(const QString &folder);

private:
    void browse();

    int m_mode = Reveal;
    CButton *m_browseButton = nullptr;
    // The last accepted path as it was given.
    QString m_path;
    QString m_dialogTitle;
    QString m_fileFilter;
};
