#pragma once

#include "uilib/widgets/cpanel.h"

class CWidgetBase;
class CWidgetText;
class QBoxLayout;

// The toolbar row on top of a page: an optional title and a container whose horizontal layout takes
// the page's own buttons. Styled together with its page.
class PageToolbar : public CPanel
{
public:
    // Bit 0 of the flags: the toolbar has a title.
    enum Flag { WithTitle = 0x1 };

    explicit PageToolbar(int flags, QWidget *parent = nullptr);
    ~PageToolbar() override;

    // Nothing without a title.
    void setTitle(const QString &title);
    CWidgetText *titleLabel() const { return m_title; }
    CWidgetBase *buttonsContainer() const { return m_buttons; }
    QBoxLayout *buttonsLayout() const { return m_buttonsLayout; }

private:
    CWidgetText *m_title = nullptr;
    CWidgetBase *m_buttons = nullptr;
    QBoxLayout *m_buttonsLayout = nullptr;
};
