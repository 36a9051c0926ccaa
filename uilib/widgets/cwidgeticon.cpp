/*
 * Draws an icon inside the widget's contents rectangle. The icon setters all end in
 * setIconObject(), which stores a pointer the widget never deletes, so the icon must stay alive
 * while it is set here. With the fixed size policy a layout gives the widget its sizeHint(), so a
 * new icon needs a new layout pass, while tint and alignment need just a repaint.
 */
#include "uilib/widgets/cwidgeticon.h"

#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"

#include <QPainter>

namespace {
// A disabled icon keeps its shape readable but recedes.
constexpr double kDisabledOpacity = 0.7;
} // namespace

CWidgetIcon::CWidgetIcon(QWidget *parent)
    : CWidgetBase(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CWidgetIcon::CWidgetIcon(const char *iconName, QWidget *parent)
    : CWidgetIcon(parent)
{
    setIcon(iconName);
}

CWidgetIcon::~CWidgetIcon() = default;

void CWidgetIcon::setIcon(const char *iconName)
{
    setIconObject(iconName ? CIconRepo::instance().iconByName(iconName) : nullptr);
}

void CWidgetIcon::setIconByName(const QString &iconName)
{
    // The temporary UTF-8 buffer behind this pointer lives only until the call returns.
    setIcon(iconName.toUtf8().constData());
}

void CWidgetIcon::setIconObject(CIcon *icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void CWidgetIcon::setAlignment(int alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    update();
}

void CWidgetIcon::setColor(const QColor &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    update();
}

QSize CWidgetIcon::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // An invalid default size of -1 x -1 counts as 0 x 0. A 16 x 16 icon with margins of 2 on each
    // side gives a hint of 20 x 20.
    const QSize icon = m_icon ? m_icon->defaultSize().expandedTo(QSize(0, 0)) : QSize(0, 0);
    return icon + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void CWidgetIcon::paintEvent(QPaintEvent *)
{
    if (!m_icon)
        return;
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    m_icon->paint(&painter, contentsRect(), Qt::Alignment(m_alignment), m_icon->defaultSize(), m_tint, CIcon::Normal);
}
