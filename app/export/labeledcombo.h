#pragma once

#include "app/export/labelededitor.h"
#include "uilib/popup/ccombobase.h"

// A caption above a combo that stretches across the row.
class LabeledCombo : public LabeledEditor<CComboBase>
{
public:
    explicit LabeledCombo(QWidget *parent);
};
