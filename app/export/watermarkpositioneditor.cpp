/*
 * Builds a grid of nine checkable cells whose button group holds the chosen position, each cell's
 * number being its data. The group's toggled signal is passed on as positionChanged, while
 * setValue() checks the cell through the group's silent call and emits the signal itself.
 */
#include "app/export/watermarkpositioneditor.h"

#include "app/export/labelededitor.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {
constexpr int CellStyle = 14;
constexpr int RowSpacing = 11;
constexpr int ColumnSpacing = 18;
constexpr int Center = 5;
} // namespace

WatermarkPositionEditor::WatermarkPositionEditor(QWidget *parent)
    : QWidget(parent)
    , m_caption(new CWidgetText(LabeledCaptionStyle, this))
    , m_cells(new CButtonGroup(CellStyle, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labeledEditorSpacing());
    column->addWidget(m_caption);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(RowSpacing);
    grid->setHorizontalSpacing(ColumnSpacing);
    for (int position = 1; position <= 9; ++position) {
        auto *cell = new CButton(CellStyle, this);
        cell->setCheckable(true);
        m_cells->addButton(cell, position);
        // Turns 1..9 into a zero-based row and column: 6 gives 5 / 3 = 1 and 5 % 3 = 2, the right
        // cell of the middle row.
        grid->addWidget(cell, (position - 1) / 3, (position - 1) % 3);
    }
    column->addLayout(grid);
    column->addStretch();
    m_cells->setCheckedDataSilently(Center);
    connect(m_cells, &CButtonGroup::toggled, this, [this](CButton *, const QVariant &data) {
        bool known = false;
        // Data that does not convert to a number is reported as 0, which value() also returns when
        // no cell is checked.
        const int position = data.toInt(&known);
        emit positionChanged(known ? position : 0);
    });
}

int WatermarkPositionEditor::value() const
{
    return m_cells->checkedData().toInt();
}

void WatermarkPositionEditor::setValue(int position)
{
    // Setting the present position emits nothing, so a listener that writes the value back does
    // not loop.
    if (position < 1 || position > 9 || position == value())
        return;
    m_cells->setCheckedDataSilently(position);
    emit positionChanged(position);
}

void WatermarkPositionEditor::setCaption(const QString &text)
{
    m_caption->setText(text);
}
