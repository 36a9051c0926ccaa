/*
 * Gives a widget the look of a button. Content changes clear two cached size hints, which are
 * computed again when next asked for, and painting goes through a context to the panel and then to
 * the icon and text. The constructor sets default colours and spacing first and applies the style
 * last, so that the style can override them.
 */
#include "uilib/widgets/cwidgettexticon.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"

#include <QEvent>

CWidgetTextIcon::CWidgetTextIcon(int styleType, const QString &iconName, QWidget *parent, bool skipStyle)
    : CWidgetBase(parent)
    , CButtonDraw(this)
    , CDrawable(styleType)
{
    // Set before applyStyle(), which passes the icon's name to the palette.
    if (!iconName.isEmpty())
        setIcon(iconName);
    Cpalette *palette = Cpalette::current();
    // Black stands in for the text colour when no palette is current.
    const QColor text = palette ? palette->color(16) : QColor(Qt::black);
    setTextColors(CStateColors(text, Qt::transparent, Qt::transparent, QColor(), text, Qt::transparent, Qt::transparent,
                               QColor()));
    if (palette)
        setSpacing(palette->metric(18));
    m_animation = new CAnimationWidget(1, this);
    m_animation->setWidget(this);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!skipStyle)
        applyStyle();
}

CWidgetTextIcon::~CWidgetTextIcon() = default;

void CWidgetTextIcon::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyButton(this, styleType(), icon() ? icon()->name() : QString());
}

void CWidgetTextIcon::contentChanged(const QVariant &)
{
    // QSize(-1, -1) marks a hint as not computed. Both are reset before updateGeometry(), so the
    // layout cannot pick up an old value.
    m_sizeHint = QSize(-1, -1);
    m_minimumSizeHint = QSize(-1, -1);
    updateGeometry();
}

QSize CWidgetTextIcon::sizeHint() const
{
    if (m_sizeHint == QSize(-1, -1))
        m_sizeHint = CButtonDraw::sizeHint();
    return m_sizeHint;
}

QSize CWidgetTextIcon::minimumSizeHint() const
{
    if (m_minimumSizeHint == QSize(-1, -1))
        m_minimumSizeHint = CButtonDraw::minimumSizeHint();
    return m_minimumSizeHint;
}

bool CWidgetTextIcon::event(QEvent *event)
{
    // Text measurements taken with the old font are dropped before the base class handles the
    // change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        invalidateTextMetrics();
    return CWidgetBase::event(event);
}

void CWidgetTextIcon::paint(CPaintContext &context)
{
    // The panel comes first because the content is drawn over it.
    CPanelDraw::paint(context, m_animation);
    paintContent(context, m_animation);
}

void CWidgetTextIcon::paintEvent(QPaintEvent *)
{
    CPaintContext context(this);
    paint(context);
}

void CWidgetTextIcon::resizeEvent(QResizeEvent *event)
{
    // Set before the base class emits resized(), so slots find the new paint area in place.
    setPaintRect(rect());
    CWidgetBase::resizeEvent(event);
}
