#pragma once

#include "uilib/edits/clinedit.h"

// A line edit that looks like a label and becomes editable on click. Return, Enter or Escape end the
// edit (Escape puts back the text from before it); the edit asks its owner to take the focus away
// with clearFocusRequest, and a click anywhere else ends it too.
class EditableLabel : public CLinEdit
{
    Q_OBJECT

public:
    explicit EditableLabel(int styleType, QWidget *parent = nullptr);
    ~EditableLabel() override;

signals:
    // The owner moves the focus away (to the main window, for example).
    void clearFocusRequest();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The text when the field got the focus.
    QString m_savedText;
};
