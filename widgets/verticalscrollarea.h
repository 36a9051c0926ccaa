#pragma once

#include "uilib/scroll/cscrollarea.h"

// A scroll area that scrolls only up and down, with the theme's thin bar over the content's edge: its
// content always takes the area's width, and the area is never narrower than the content's minimum
// width (plus the room of a bar beside the content, where one is, kept whether it shows or not), so
// that nothing is cut at the right edge and the width does not change when the content starts to
// scroll. Any height is fine: what does not fit scrolls. GUI thread only.
class VerticalScrollArea : public CScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int barRoom() const;
};
