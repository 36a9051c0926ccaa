#pragma once

#include "app/export/labelededitor.h"
#include "widgets/filenamelineedit.h"

// A caption above the file-name field.
class LabeledFileNameSelector : public LabeledEditor<FileNameLineEdit>
{
public:
    LabeledFileNameSelector(const QString &initialName, QWidget *parent);
};
