/*
 * Shows a number or a time in one label and remembers which, so that a new suffix rebuilds a
 * number's text and leaves a time alone. The minimum width follows the font, measured at
 * construction and after each font change.
 */
#include "properties/propertyvaluelabel.h"

#include "foundation/timeformat.h"

#include <QEvent>
#include <QFontMetrics>

namespace {

constexpr int kLabelStyle = 1022;

} // namespace

PropertyValueLabel::PropertyValueLabel(QWidget *parent)
    : CWidgetText(kLabelStyle, parent)
{
    updateMinimumWidth();
}

PropertyValueLabel::~PropertyValueLabel() = default;

void PropertyValueLabel::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    if (m_showsValue)
        setValue(m_lastValue);
}

void PropertyValueLabel::setValue(int value)
{
    m_lastValue = value;
    m_showsValue = true;
    // Needed on each call, because setTime leaves the label in rich text.
    setTextFormat(Qt::PlainText);
    setText(QString::number(value) + m_suffix);
}

void PropertyValueLabel::setTime(const Time &time)
{
    m_showsValue = false;
    setTextFormat(Qt::RichText);
    setText(formatTimeRichText(time, false));
}

void PropertyValueLabel::changeEvent(QEvent *event)
{
    CWidgetText::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMinimumWidth();
}

void PropertyValueLabel::updateMinimumWidth()
{
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("+999%")));
}
