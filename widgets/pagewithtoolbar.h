#pragma once

#include "uilib/widgets/cpanel.h"
#include "widgets/ithemedtoolbarpage.h"
#include "widgets/pagetoolbar.h"

#include <QPointer>
#include <QVBoxLayout>

class CButton;
class QBoxLayout;

// The frame of the main window's pages: a toolbar row on top, a content area below it and, once a
// page asks for it, a footer row of buttons (Reset on the left; Cancel and Apply on the right).
// Pages put their widgets into the toolbar's buttons layout and into the content layout, give the
// footer buttons their texts and connections, and emit finished() when their work is done.
class PageWithToolbar : public CPanel, public IThemedToolbarPage
{
    Q_OBJECT

public:
    enum FooterButton { NoButton = 0, Reset = 1, Cancel = 2, Apply = 4 };
    Q_ENUM(FooterButton)

    PageWithToolbar(int styleType, int toolbarFlags, QWidget *parent = nullptr, bool skipStyle = false);
    ~PageWithToolbar() override;

    PageToolbar *toolbar() const override { return m_toolbar; }
    QBoxLayout *toolbarButtonsLayout() const override;
    // Null once a page has deleted them.
    CPanel *contentWidget() const override { return m_content; }
    QVBoxLayout *contentLayout() const { return m_contentLayout; }

    // Builds the footer with the buttons of the flags; the footer is built once, later calls do nothing.
    void setFooterButtons(int flags);
    CButton *footerButton(int which) const;
    CPanel *footer() const override { return m_footer; }
    QBoxLayout *footerLayout() const { return m_footerLayout; }
    void setFooterVisible(bool visible);

    // Sets the page's user-interface texts again; nothing at this level.
    virtual void retranslate();

Q_SIGNALS:
    void finished();

private:
    QVBoxLayout *pageLayout();

    PageToolbar *m_toolbar = nullptr;
    QPointer<CPanel> m_content;
    QPointer<QVBoxLayout> m_contentLayout;
    CPanel *m_footer = nullptr;
    QBoxLayout *m_footerLayout = nullptr;
    CButton *m_reset = nullptr;
    CButton *m_cancel = nullptr;
    CButton *m_apply = nullptr;
};
