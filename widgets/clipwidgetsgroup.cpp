#include "widgets/clipwidgetsgroup.h"

ClipWidgetsGroup::ClipWidgetsGroup(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<AbstractClipWidgetPtr>();
}

ClipWidgetsGroup::~ClipWidgetsGroup() = default;

void ClipWidgetsGroup::addWidget(const AbstractClipWidgetPtr &widget)
{
    if (!widget || m_widgets.contains(widget))
        return;
    m_widgets.append(widget);
    AbstractClipWidget *tile = widget.data();
    connect(tile, &QObject::destroyed, this, &ClipWidgetsGroup::onDestroyed);
    connect(tile, &AbstractClipWidget::checkedChanged, this, [this, tile] { setSelected(tile); });
    connect(tile, &AbstractClipWidget::clicked, this, [this, tile] {
        setSelected(tile);
        Q_EMIT clicked(tile);
    });
}

void ClipWidgetsGroup::onDestroyed(QObject *object)
{
    // The guards may or may not have cleared yet: the tile is recognised by its address.
    for (int i = m_widgets.size() - 1; i >= 0; --i) {
        if (!m_widgets[i] || static_cast<QObject *>(m_widgets[i].data()) == object)
            m_widgets.remove(i);
    }
    if (m_selectedAddress == object) {
        m_selected = nullptr;
        m_selectedAddress = nullptr;
        Q_EMIT selectionChanged(AbstractClipWidgetPtr());
    }
}

void ClipWidgetsGroup::setSelected(const AbstractClipWidgetPtr &widget)
{
    if (widget == m_selected && widget.data() == m_selectedAddress)
        return;
    m_selected = widget;
    m_selectedAddress = widget.data();
    for (const AbstractClipWidgetPtr &member : qAsConst(m_widgets)) {
        if (member)
            member->setCheckedSilently(member == widget);
    }
    Q_EMIT selectionChanged(widget);
}
