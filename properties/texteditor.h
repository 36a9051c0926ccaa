#pragma once

#include "uilib/edits/ctextedit.h"

class QKeyEvent;

// The plain-text box of a title. While the box has nothing to undo (or redo), the Undo (Redo) key is
// left to the application, so it undoes the last change of the project instead of doing nothing.
class TextEditor : public CTextEdit
{
    Q_OBJECT

public:
    explicit TextEditor(QWidget *parent = nullptr);
    ~TextEditor() override;

    // Only a different text is set; the cursor goes to the start and the box's history is cleared.
    void setText(const QString &text) override;
    void clearUndoRedo();

    bool canUndo() const { return m_undoAvailable; }
    bool canRedo() const { return m_redoAvailable; }

signals:
    void valueChanged();

protected:
    bool event(QEvent *event) override;

private:
    bool leavesKeyToApplication(QKeyEvent *event) const;

    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
};
