/*
 * Makes its combo at construction, so the row's editor is set from the start.
 */
#include "app/export/labeledcombo.h"

LabeledCombo::LabeledCombo(QWidget *parent)
{
    setEditor(new CComboBase(QSizePolicy::MinimumExpanding, CComboBase::MenuComboWidth, parent));
}
