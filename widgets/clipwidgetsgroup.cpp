#include "widgets/clipwidgetsgroup.h"

#include <algorithm>

ClipWidgetsGroup::ClipWidgetsGroup(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<AbstractClipWidgetPtr>();
}

ClipWidgetsGroup::~ClipWidgetsGroup() = default;

void ClipWidgetsGroup::addWidget(const AbstractClipWidgetPtr &widget)
{
    if (!widget || m_members.contains(widget.data()))
        return;
    m_members.insert(widget.data());
    m_widgets.append(widget);
    AbstractClipWidget *tile = widget.data();
    connect(tile, &QObject::destroyed, this, &ClipWidgetsGroup::onDestroyed);
    connect(tile, &AbstractClipWidget::checkedChanged, this, [this, tile] { setSelected(tile); });
    connect(tile, &AbstractClipWidget::clicked, this, [this, tile] {
        setSelected(tile);
        Q_EMIT clicked(tile);
    });
}

QVector<AbstractClipWidgetPtr> ClipWidgetsGroup::widgets() const
{
    QVector<AbstractClipWidgetPtr> live;
    live.reserve(m_members.size());
    for (const AbstractClipWidgetPtr &member : m_widgets) {
        if (member && m_members.contains(member.data()))
            live.append(member);
    }
    return live;
}

void ClipWidgetsGroup::onDestroyed(QObject *object)
{
    // The guards may or may not have cleared yet: the tile is recognised by its address. The list
    // drops the gone members once they are half of it, so that a page that closes all its tiles
    // does not pass over the list once per tile.
    m_members.remove(object);
    if (++m_gone * 2 > m_widgets.size()) {
        const auto gone = [this](const AbstractClipWidgetPtr &member) {
            return !member || !m_members.contains(member.data());
        };
        m_widgets.erase(std::remove_if(m_widgets.begin(), m_widgets.end(), gone), m_widgets.end());
        m_gone = 0;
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
        if (member && m_members.contains(member.data()))
            member->setCheckedSilently(member == widget);
    }
    Q_EMIT selectionChanged(widget);
}
