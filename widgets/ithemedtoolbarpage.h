#pragma once

class CPanel;
class QBoxLayout;

// The parts of a page frame (a toolbar row over a content area, with a footer row on demand) that the
// theme styles when it styles the frame by its style type. The frame implements it; the operations
// keep the frame's own names, so a frame answers them with the accessors it already has.
class IThemedToolbarPage
{
public:
    virtual ~IThemedToolbarPage() = default;

    virtual CPanel *toolbar() const = 0;
    // The layout of the toolbar's buttons container.
    virtual QBoxLayout *toolbarButtonsLayout() const = 0;
    // Null when a page has deleted it.
    virtual CPanel *contentWidget() const = 0;
    // Null until the page built its footer.
    virtual CPanel *footer() const = 0;
};
