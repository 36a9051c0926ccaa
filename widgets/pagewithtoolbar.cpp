/*
 * Stacks a toolbar, a stretching content panel and, once setFooterButtons is called, a footer in
 * one column. Toolbar and content exist from construction on, while the footer and its buttons
 * stay null until asked for, so the methods that use them allow for that.
 */
#include "widgets/pagewithtoolbar.h"

#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int DialogButtonStyle = 1001;
constexpr int AccentedDialogButtonStyle = 1000;

} // namespace

PageWithToolbar::PageWithToolbar(int styleType, int toolbarFlags, QWidget *parent, bool skipStyle)
    : CPanel(styleType, parent, true)
{
    QVBoxLayout *column = pageLayout();
    m_toolbar = new PageToolbar(toolbarFlags, this);
    column->addWidget(m_toolbar);

    auto *content = new CPanel(this);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The content takes the room the page leaves; the toolbar and the footer keep their own height.
    column->addWidget(content, 1);
    m_content = content;
    m_contentLayout = contentColumn;

    // Comes last because styling the frame may ask for its toolbar and content, which have to
    // exist by then.
    if (!skipStyle)
        applyStyle();
}

PageWithToolbar::~PageWithToolbar() = default;

// Returns the page's column and makes it on first use, so the constructor and the footer add to
// the same layout.
QVBoxLayout *PageWithToolbar::pageLayout()
{
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        return column;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

void PageWithToolbar::setFooterButtons(int flags)
{
    // The first call decides the set of buttons; later calls change nothing, even with other
    // flags.
    if (m_footer)
        return;
    const Cpalette *palette = Cpalette::current();
    m_footer = new CPanel(this);
    m_footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pageLayout()->addWidget(m_footer);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(palette->margins(1012));
    row->setSpacing(palette->metric(1044));
    m_footerLayout = row;
    if (flags & Reset) {
        m_reset = new CButton(DialogButtonStyle, m_footer);
        row->addWidget(m_reset);
    }
    // The stretch keeps Reset at one end of the row and pushes Cancel and Apply to the other.
    row->addStretch();
    if (flags & Cancel) {
        m_cancel = new CButton(DialogButtonStyle, m_footer);
        row->addWidget(m_cancel);
    }
    if (flags & Apply) {
        m_apply = new CButton(AccentedDialogButtonStyle, m_footer);
        row->addWidget(m_apply);
    }
}

QBoxLayout *PageWithToolbar::toolbarButtonsLayout() const
{
    return m_toolbar->buttonsLayout();
}

CButton *PageWithToolbar::footerButton(int which) const
{
    // Takes a single flag, not a combination. The result is null for a button that was not
    // requested.
    switch (which) {
    case Reset:
        return m_reset;
    case Cancel:
        return m_cancel;
    case Apply:
        return m_apply;
    default:
        return nullptr;
    }
}

void PageWithToolbar::setFooterVisible(bool visible)
{
    if (m_footer)
        m_footer->setVisible(visible);
}

void PageWithToolbar::retranslate()
{
}
