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
    // The guarded pointers are already empty here: the dead entries are the empty ones.
    m_widgets.removeAll(AbstractClipWidgetPtr());
    if (!m_selected && m_selectedAddress == object) {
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
