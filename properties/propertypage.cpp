#include "properties/propertypage.h"

#include "uilib/style/cpalette.h"

#include <QBoxLayout>

namespace {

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
        m_layout->addLayout(column, 1);
        m_columns.append(column);
    }
}

PropertyPage::~PropertyPage() = default;

QVBoxLayout *PropertyPage::column(int i) const
{
    return i >= 0 && i < m_columns.size() ? m_columns.at(i) : nullptr;
}
