#pragma once

#include "uilib/widgets/cwidgettext.h"

#include <QMargins>
#include <QVBoxLayout>

// The style type of a row's caption.
constexpr int LabeledCaptionStyle = 1022;

// The spacing between a caption and its editor, from the theme.
int labeledEditorSpacing();

// The widget's vertical box layout when it has one, else a new one installed with the margins and
// spacing given.
QVBoxLayout *ensureVBoxLayout(QWidget *widget, const QMargins &margins, int spacing);

// A settings row of a dialog: a caption above an editor, as one vertical box layout that the dialog
// adds to its own with addLayout. The caption and the editor belong to the widget the row ends up in;
// the layout owns neither. Subclasses make their editor; a bare row gets one through setEditor.
template<typename T> class LabeledEditor : public QVBoxLayout
{
public:
    LabeledEditor()
        : label(new CWidgetText(LabeledCaptionStyle))
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(labeledEditorSpacing());
        addWidget(label);
    }

    // Adds the editor below the caption; once.
    void setEditor(T *widget)
    {
        editor = widget;
        addWidget(widget);
    }

    CWidgetText *label = nullptr;
    T *editor = nullptr;
};
