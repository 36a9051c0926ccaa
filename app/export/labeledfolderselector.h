#pragma once

#include "app/export/labelededitor.h"
#include "widgets/folderlineedit.h"

// A caption above a path field that chooses a folder (mode 1) or a file (mode 2).
class LabeledFolderSelector : public LabeledEditor<FolderLineEdit>
{
public:
    LabeledFolderSelector(int mode, const QString &initialPath, QWidget *parent);
};
