/*
 * Trades button texts for icons as the toolbar's width changes. Resizes and visibility changes run
 * fit, which shrinks or restores entries one at a time through show and measures the row again
 * after each. A button must be added before setText can reach it, and setText is what measures the
 * width that fit and updateMinimumWidth count with.
 */
#include "widgets/toolbartextfitter.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgetbase.h"

#include <QLayout>

ToolbarTextFitter::ToolbarTextFitter(QWidget *toolbar)
    : QObject(toolbar)
    , m_toolbar(toolbar)
{
    if (auto *base = qobject_cast<CWidgetBase *>(toolbar))
        connect(base, &CWidgetBase::resized, this, &ToolbarTextFitter::fit);
}

ToolbarTextFitter::~ToolbarTextFitter() = default;

void ToolbarTextFitter::addButton(CButton *button)
{
    Entry entry;
    entry.button = button;
    entry.text = button->text();
    m_entries.append(entry);
    // A button shown again may not fit; one hidden leaves room for a text.
    connect(button, &CWidgetBase::visibilityChanged, this, &ToolbarTextFitter::fit);
}

void ToolbarTextFitter::setText(CButton *button, const QString &text)
{
    for (Entry &entry : m_entries) {
        if (entry.button != button)
            continue;
        entry.text = text;
        // The theme fixes a button's width at what its face asks: measured with and without the text.
        button->setText(QString());
        // With hints of 30 without the text and 90 with it, textWidth is 60. An entry already
        // shrunk stays so: show takes the text off again.
        const int iconOnly = button->sizeHint().width();
        button->setText(text);
        entry.textWidth = button->sizeHint().width() - iconOnly;
        show(entry);
    }
    updateMinimumWidth();
}

bool ToolbarTextFitter::isShrunk(const CButton *button) const
{
    for (const Entry &entry : m_entries) {
        if (entry.button == button)
            return entry.shrunk;
    }
    return false;
}

void ToolbarTextFitter::fit()
{
    invalidateLayoutsRecursively(m_toolbar);
    updateMinimumWidth();
    for (Entry &entry : m_entries) {
        if (!entry.button || entry.shrunk || !entry.button->isVisibleTo(m_toolbar))
            continue;
        if (m_toolbar->width() >= rowWidth())
            break;
        entry.shrunk = true;
        show(entry);
    }
    // Stopping at the first text that does not fit keeps the order. At width 300, a row of 260
    // with shrunk texts of 30 and 50 tries the 50 first, needs 310 and stops, though the 30 would
    // fit.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        Entry &entry = *it;
        if (!entry.button || !entry.shrunk)
            continue;
        if (m_toolbar->width() < rowWidth() + entry.textWidth)
            break;
        entry.shrunk = false;
        show(entry);
    }
}

void ToolbarTextFitter::show(Entry &entry)
{
    if (!entry.button)
        return;
    entry.button->setText(entry.shrunk ? QString() : entry.text);
    entry.button->setToolTip(entry.shrunk ? entry.text : QString());
    invalidateLayoutsRecursively(m_toolbar);
}

// The width the toolbar's row asks with the texts it shows now.
int ToolbarTextFitter::rowWidth() const
{
    return m_toolbar->minimumSizeHint().width();
}

void ToolbarTextFitter::updateMinimumWidth()
{
    // Shrunk and hidden buttons add nothing to the row, so their texts are not subtracted. A row
    // of 340 showing texts of 30 and 50 gives 260, the same as once both are shrunk.
    int texts = 0;
    for (const Entry &entry : qAsConst(m_entries)) {
        if (entry.button && !entry.shrunk && entry.button->isVisibleTo(m_toolbar))
            texts += entry.textWidth;
    }
    m_toolbar->setMinimumWidth(qMax(0, rowWidth() - texts));
}
