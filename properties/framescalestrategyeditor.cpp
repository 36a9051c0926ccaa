/*
 * Offers two checkable buttons, fit and crop, and keeps them opposite to each other. A toggle of
 * either button arrives in onToggled, which sets both buttons from the one just checked and then
 * emits valueChanged. The buttons hold the whole state: value reads it back from them.
 */
#include "properties/framescalestrategyeditor.h"

#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QVBoxLayout>

namespace {

constexpr int kOptionStyle = 14;

} // namespace

FrameScaleStrategyEditor::FrameScaleStrategyEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (Cpalette *palette = Cpalette::current())
        layout->setSpacing(palette->metric(1012));
    m_fit = new CButton(kOptionStyle, this);
    m_crop = new CButton(kOptionStyle, this);
    for (CButton *button : {m_fit, m_crop}) {
        button->setCheckable(true);
        // A click on the chosen option keeps it chosen: one of the two is always checked.
        button->setExclusive(true);
        layout->addWidget(button);
        connect(button, &CButton::toggled, this, [this, button](bool checked) { onToggled(button, checked); });
    }
    retranslate();
}

FrameScaleStrategyEditor::~FrameScaleStrategyEditor() = default;

Enums::FrameScaleStrategy FrameScaleStrategyEditor::value() const
{
    // Only the fit button is read, so whenever it is unchecked the answer is Crop.
    return m_fit->isChecked() ? Enums::Fit : Enums::Crop;
}

void FrameScaleStrategyEditor::setValue(Enums::FrameScaleStrategy value)
{
    m_fit->setChecked(value == Enums::Fit);
    m_crop->setChecked(value == Enums::Crop);
}

void FrameScaleStrategyEditor::retranslate()
{
    m_fit->setText(QStringLiteral("Вписать в размер"));
    m_crop->setText(QStringLiteral("Кадрировать"));
}

void FrameScaleStrategyEditor::onToggled(CButton *button, bool checked)
{
    // An unchecked button is only the other half of a choice; the button that became checked
    // reports it, so one choice gives one signal.
    if (!checked)
        return;
    m_fit->setChecked(button == m_fit);
    m_crop->setChecked(button == m_crop);
    emit valueChanged();
}
