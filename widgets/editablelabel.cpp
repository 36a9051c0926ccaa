/*
 * Saves the text as the field gains focus and, when the edit ends, asks the owner to take the
 * focus away, having put the saved text back on a cancel.
 */
#include "widgets/editablelabel.h"

#include <QKeyEvent>

EditableLabel::EditableLabel(int styleType, QWidget *parent)
    : CLinEdit(styleType, parent)
{
    setClearFocusOnClickOutside(true);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        emit clearFocusRequest();
        // A long text shows its beginning again.
        setCursorPosition(0);
    });
}

EditableLabel::~EditableLabel() = default;

void EditableLabel::focusInEvent(QFocusEvent *event)
{
    m_savedText = text();
    CLinEdit::focusInEvent(event);
}

void EditableLabel::keyPressEvent(QKeyEvent *event)
{
    const bool cancel = event->matches(QKeySequence::Cancel);
    // Restored before the request, so that an owner reacting at once finds the old text.
    if (cancel)
        setTextSilently(m_savedText);
    if (cancel || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clearFocusRequest();
        event->accept();
        return;
    }
    CLinEdit::keyPressEvent(event);
}
