#include "properties/texteditor.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr int kTextEditStyle = 1057;

} // namespace

TextEditor::TextEditor(QWidget *parent)
    : CTextEdit(kTextEditStyle, parent)
{
    connect(this, &CTextEdit::plainTextChanged, this, &TextEditor::valueChanged);
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool available) { m_undoAvailable = available; });
    connect(this, &QPlainTextEdit::redoAvailable, this, [this](bool available) { m_redoAvailable = available; });
}

TextEditor::~TextEditor() = default;

void TextEditor::setText(const QString &text)
{
    if (text == toPlainText())
        return;
    CTextEdit::setText(text);
    moveCursor(QTextCursor::Start);
    clearUndoRedo();
}

void TextEditor::clearUndoRedo()
{
    document()->clearUndoRedoStacks();
}

bool TextEditor::event(QEvent *event)
{
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && leavesKeyToApplication(static_cast<QKeyEvent *>(event))) {
        // Neither taken as a shortcut nor handled as a key: the application's own undo gets it,
        // whether it listens for shortcuts or for the keys its window receives.
        event->ignore();
        return false;
    }
    return CTextEdit::event(event);
}

bool TextEditor::leavesKeyToApplication(QKeyEvent *event) const
{
    return (event->matches(QKeySequence::Undo) && !m_undoAvailable) ||
           (event->matches(QKeySequence::Redo) && !m_redoAvailable);
}
