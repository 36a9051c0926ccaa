/*
 * Lays out a row with the optional title first and the buttons container after it. Margins and
 * spacing are read from the current palette once, during construction, so the palette has to exist
 * by then.
 */
#include "widgets/pagetoolbar.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgettext.h"

#include <QHBoxLayout>

namespace {

constexpr int TitleLabelStyle = 1026;

} // namespace

PageToolbar::PageToolbar(int flags, QWidget *parent)
    : CPanel(parent)
{
    setFont(makeFont(12, 50, QStringLiteral("Tahoma")));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    const Cpalette *palette = Cpalette::current();
    const int sideMargin = palette->metric(1010);
    const int spacing = palette->metric(1012);

    // Uses a horizontal layout the panel already has, because Qt does not install a second layout
    // on a widget.
    auto *row = qobject_cast<QHBoxLayout *>(layout());
    if (!row)
        row = new QHBoxLayout(this);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(spacing);

    if (flags & WithTitle) {
        m_title = new CWidgetText(TitleLabelStyle, this);
        row->addWidget(m_title);
    }
    m_buttons = new CWidgetBase(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    // The 3 pixels on top move the buttons down within the row.
    buttons->setContentsMargins(0, 3, 0, 0);
    buttons->setSpacing(spacing);
    m_buttonsLayout = buttons;
    row->addWidget(m_buttons);
}

PageToolbar::~PageToolbar() = default;

void PageToolbar::setTitle(const QString &title)
{
    if (m_title)
        m_title->setText(title);
}
