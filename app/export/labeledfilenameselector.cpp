/*
 * Makes the file-name field at construction, so the row's editor is set from the start.
 */
#include "app/export/labeledfilenameselector.h"

LabeledFileNameSelector::LabeledFileNameSelector(const QString &initialName, QWidget *parent)
{
    setEditor(new FileNameLineEdit(initialName, parent));
}
