/*
 * Builds the page's layout once, in the constructor, and afterwards changes only the direction of
 * one row in it, the wrapping row. Each resize compares the room inside the margins with the width
 * that the row's parts need side by side, and turns the row if the answer differs from its present
 * direction. The minimum width reported to the parent is that of the stacked form, which lets the
 * page shrink far enough for the turn to happen. Both width helpers use m_wrappingRow unchecked,
 * so their callers test it first.
 */
#include "properties/propertypage.h"

#include "uilib/style/cpalette.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace {

// With no current palette the fallback is used, so the spacings are defined either way.
int metricOr(int id, int fallback)
{
    Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

} // namespace

PropertyPage::PropertyPage(int columnCount, QWidget *parent)
    : CWidgetBase(parent)
{
    if (Cpalette *palette = Cpalette::current())
        setContentsMargins(palette->margins(1011));
    const int editorSpacing = metricOr(1039, 16);
    // This form names no wrapping row, so resizing turns nothing until setWrappingRow is called.
    if (columnCount < 1) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(editorSpacing);
        return;
    }
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(metricOr(1038, 23));
    for (int i = 0; i < columnCount; ++i) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(editorSpacing);
        // The same stretch for each column shares the width equally. m_layout takes ownership of
        // the column; m_columns only keeps a pointer for lookup.
        m_layout->addLayout(column, 1);
        m_columns.append(column);
    }
    setWrappingRow(m_layout);
}

PropertyPage::~PropertyPage() = default;

QVBoxLayout *PropertyPage::column(int i) const
{
    return i >= 0 && i < m_columns.size() ? m_columns.at(i) : nullptr;
}

// The row is not owned and must outlive its use here. Its direction stays as it is until the next
// resize; null turns wrapping off.
void PropertyPage::setWrappingRow(QBoxLayout *row)
{
    m_wrappingRow = row;
    updateGeometry();
}

bool PropertyPage::isWrapped() const
{
    return m_wrappingRow && m_wrappingRow->direction() == QBoxLayout::TopToBottom;
}

// Parts of 100, 120 and 80 with a spacing of 23 and no margins need 300 + 2 * 23 = 346. Empty
// items, such as hidden widgets, add neither width nor a gap.
int PropertyPage::sideBySideWidth() const
{
    const QMargins margins = m_wrappingRow->contentsMargins();
    int width = margins.left() + margins.right();
    int parts = 0;
    for (int i = 0; i < m_wrappingRow->count(); ++i) {
        QLayoutItem *item = m_wrappingRow->itemAt(i);
        if (item->isEmpty())
            continue;
        width += item->minimumSize().width();
        ++parts;
    }
    return width + qMax(0, parts - 1) * qMax(0, m_wrappingRow->spacing());
}

int PropertyPage::stackedWidth() const
{
    const QMargins margins = m_wrappingRow->contentsMargins();
    int width = 0;
    for (int i = 0; i < m_wrappingRow->count(); ++i) {
        QLayoutItem *item = m_wrappingRow->itemAt(i);
        if (!item->isEmpty())
            width = qMax(width, item->minimumSize().width());
    }
    return width + margins.left() + margins.right();
}

QSize PropertyPage::minimumSizeHint() const
{
    QSize hint = CWidgetBase::minimumSizeHint();
    if (!m_wrappingRow || !m_layout)
        return hint;
    // As narrow as the widest part of the row, or of the other rows of the page.
    int width = stackedWidth();
    if (m_wrappingRow != m_layout) {
        for (int i = 0; i < m_layout->count(); ++i) {
            QLayoutItem *item = m_layout->itemAt(i);
            if (item->layout() != m_wrappingRow && !item->isEmpty())
                width = qMax(width, item->minimumSize().width());
        }
    }
    const QMargins outer = contentsMargins() + m_layout->contentsMargins();
    hint.setWidth(width + outer.left() + outer.right());
    return hint;
}

void PropertyPage::resizeEvent(QResizeEvent *event)
{
    CWidgetBase::resizeEvent(event);
    fitWrappingRow();
}

void PropertyPage::fitWrappingRow()
{
    if (!m_wrappingRow || !m_layout)
        return;
    const QMargins outer = m_layout->contentsMargins();
    const int room = contentsRect().width() - outer.left() - outer.right();
    // The width needed does not depend on the present direction, so the row cannot flip back and
    // forth at one page width.
    const QBoxLayout::Direction direction =
        room < sideBySideWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_wrappingRow->direction() == direction)
        return;
    m_wrappingRow->setDirection(direction);
    // Turning the row changes the height it needs, so the parent layout has to ask for the hints
    // again.
    updateGeometry();
}
