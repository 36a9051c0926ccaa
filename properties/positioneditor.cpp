/*
 * Lays out a three by three grid of cells whose button group carries the position as each cell's
 * data. The group holds the state, and value converts its checked data back to a position. Clicks
 * and setValue both end in positionChanged, but by separate paths, so each change is reported
 * once.
 */
#include "properties/positioneditor.h"

#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"

#include <QGridLayout>
#include <QSignalBlocker>

namespace {

constexpr int kCellStyle = 14;
constexpr int kRowSpacing = 11;
constexpr int kColumnSpacing = 18;

ClipProperties::PositionEnum positionOf(const QVariant &data)
{
    bool ok = false;
    const int value = data.toInt(&ok);
    // Both bounds are excluded: Position_Unknown and Position_MaxNumber themselves, like data that
    // is no number, give Position_Unknown.
    if (!ok || value <= ClipProperties::Position_Unknown || value >= ClipProperties::Position_MaxNumber)
        return ClipProperties::Position_Unknown;
    return ClipProperties::PositionEnum(value);
}

} // namespace

PositionEditor::PositionEditor(QWidget *parent)
    : QWidget(parent)
    , m_group(new CButtonGroup(kCellStyle, this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kRowSpacing);
    grid->setHorizontalSpacing(kColumnSpacing);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The cells take consecutive values row by row: row 1, column 2 is Position_LeftTop +
            // 5.
            const int position = ClipProperties::Position_LeftTop + row * 3 + column;
            CButton *cell = m_group->addButton(position, QString());
            cell->setParent(this);
            grid->addWidget(cell, row, column);
        }
    }
    m_group->setCheckedDataSilently(int(ClipProperties::Position_Center));
    connect(m_group, &CButtonGroup::toggled, this, &PositionEditor::onToggled);
}

PositionEditor::~PositionEditor() = default;

ClipProperties::PositionEnum PositionEditor::value() const
{
    return positionOf(m_group->checkedData());
}

void PositionEditor::setValue(ClipProperties::PositionEnum position)
{
    if (position == value())
        return;
    {
        // With the group blocked onToggled does not run, and the emit below is the only report.
        const QSignalBlocker blocker(m_group);
        m_group->setCheckedData(int(position));
    }
    emit positionChanged(position);
}

CButton *PositionEditor::button(ClipProperties::PositionEnum position) const
{
    return m_group->button(int(position));
}

void PositionEditor::onToggled(CButton *button, const QVariant &userData)
{
    Q_UNUSED(button)
    emit positionChanged(positionOf(userData));
}
