#pragma once

#include "document/clipproperties.h"

#include <QWidget>

class CButton;
class CButtonGroup;

// Nine cells in three rows, one for each place in the frame, exactly one checked (the centre at
// first). Setting another place reports it like a click does.
class PositionEditor : public QWidget
{
    Q_OBJECT

public:
    explicit PositionEditor(QWidget *parent = nullptr);
    ~PositionEditor() override;

    ClipProperties::PositionEnum value() const;
    void setValue(ClipProperties::PositionEnum position);

    CButton *button(ClipProperties::PositionEnum position) const;

signals:
    void positionChanged(ClipProperties::PositionEnum position);

private:
    void onToggled(CButton *button, const QVariant &userData);

    CButtonGroup *m_group = nullptr;
};
