#pragma once

#include "uilib/widgets/cwidgettexticon.h"
#include "widgets/ithemedoverlay.h"

#include <QMargins>

#include <functional>
#include <memory>

class QPainterPath;
class QTimer;

// A short message shown over another widget (the anchor, given as parent) and faded out after a
// delay: a frameless, translucent window that takes neither focus nor mouse input, follows the
// anchor's place on the screen and hides at once with it. Its look, alignment, delay and margins come
// from the theme by style type. GUI thread only.
class PopupOverlay : public CWidgetTextIcon, public IThemedOverlay
{
    Q_OBJECT

public:
    // Milliseconds from a monotonic clock.
    using Clock = std::function<qint64()>;

    PopupOverlay(int styleType, QWidget *anchor);
    ~PopupOverlay() override;

    // Shows the text (an empty one hides the overlay) and keeps it up for the hide delay from now.
    void showMessage(const QString &text);
    void setAlignment(int alignment) override;
    int alignment() const;
    void setHideDelay(int ms) override;
    int hideDelay() const;
    void setPlacementMargins(const QMargins &margins) override;
    QMargins placementMargins() const;

    // Replaces the time source (tests drive it by hand). The default is a steady clock.
    void setClock(Clock clock);
    // The single-shot timer that ends the message.
    QTimer *hideTimer() const;

    void contentChanged(const QVariant &value) override;
    // The pill's outline in its own coordinates, as it is painted.
    QPainterPath outline() const;

protected:
    bool event(QEvent *event) override;

private:
    class Private;
    void place();
    void hideWhenDue();

    std::unique_ptr<Private> d;
};
