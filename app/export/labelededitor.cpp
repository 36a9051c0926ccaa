/*
 * Supplies the caption spacing that the dialog's rows share and a way to get a widget's vertical
 * layout without replacing one it already has.
 */
#include "app/export/labelededitor.h"

#include "uilib/style/cpalette.h"

namespace {
constexpr int CaptionSpacingMetric = 1012;
}

int labeledEditorSpacing()
{
    const Cpalette *theme = Cpalette::current();
    return theme ? theme->metric(CaptionSpacingMetric) : 0;
}

QVBoxLayout *ensureVBoxLayout(QWidget *widget, const QMargins &margins, int spacing)
{
    // An existing layout keeps its own margins and spacing; the arguments apply only to a new one.
    if (auto *existing = qobject_cast<QVBoxLayout *>(widget->layout()))
        return existing;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}
