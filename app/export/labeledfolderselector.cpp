/*
 * Makes the path field at construction, handing it the mode and initial path unchanged.
 */
#include "app/export/labeledfolderselector.h"

LabeledFolderSelector::LabeledFolderSelector(int mode, const QString &initialPath, QWidget *parent)
{
    setEditor(new FolderLineEdit(mode, initialPath, parent));
}
