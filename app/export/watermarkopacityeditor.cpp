/*
 * Lays out a caption over a slider and a percent label. The slider holds the only copy of the
 * value: value() reads it, setValue() writes it, and its change signal updates the label before
 * this widget's own signal goes out, for drags and setValue() calls alike.
 */
#include "app/export/watermarkopacityeditor.h"

#include "app/export/labelededitor.h"
#include "uilib/slider/cslider.h"

#include <QGridLayout>

namespace {
constexpr int SliderStyle = 37;
constexpr int Minimum = 1;
constexpr int Maximum = 100;
constexpr int PageStep = 10;
constexpr int ValueLabelWidth = 44;

QString percentText(int value)
{
    return QStringLiteral("%1%").arg(value);
}
} // namespace

WatermarkOpacityEditor::WatermarkOpacityEditor(QWidget *parent)
    : QWidget(parent)
    , m_caption(new CWidgetText(LabeledCaptionStyle, this))
    , m_slider(new CSlider(SliderStyle, Qt::Horizontal, this))
    , m_valueLabel(new CWidgetText(LabeledCaptionStyle, this))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(labeledEditorSpacing());
    grid->addWidget(m_caption, 0, 0, 1, 2);
    grid->addWidget(m_slider, 1, 0, Qt::AlignVCenter);
    grid->addWidget(m_valueLabel, 1, 1, Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    m_slider->setRange(Minimum, Maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(PageStep);
    m_slider->setTracking(true);
    m_slider->setValue(Maximum);
    m_valueLabel->setAlignment(Qt::AlignCenter);
    m_valueLabel->setMinimumWidth(ValueLabelWidth);
    // Filled in by hand, since the connection below does not exist yet when the slider gets its
    // first value.
    m_valueLabel->setText(percentText(m_slider->value()));
    connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int value) {
        m_valueLabel->setText(percentText(value));
        emit valueChanged(value);
    });
}

int WatermarkOpacityEditor::value() const
{
    return m_slider->value();
}

void WatermarkOpacityEditor::setValue(int percent)
{
    // The slider clamps to its range, so 0 becomes 1, and an unchanged value emits nothing.
    m_slider->setValue(percent);
}

void WatermarkOpacityEditor::setCaption(const QString &text)
{
    m_caption->setText(text);
}
