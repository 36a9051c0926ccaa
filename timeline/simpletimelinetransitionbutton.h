#pragma once

#include "uilib/widgets/cbutton.h"

#include <QPointer>

class CEventGeom;
class SlideButton;

// The round button on a picture tile's right edge, between it and the next tile: its icon shows the
// transition into the next scene, or a plus without one. Checking it opens the shared transition
// popup; a choice there comes back as transitionClicked. While a transition is set, a preview button
// slides out above it when the pointer is near, and for two seconds after a choice.
class SimpleTimelineTransitionButton : public CButton
{
    Q_OBJECT

public:
    static const QString NoneUuid;
    static const QString RandomUuid;

    SimpleTimelineTransitionButton(QWidget *tile, QWidget *parent);
    ~SimpleTimelineTransitionButton() override;

    QString transition() const { return m_transition; }
    void setTransition(const QString &uuid);
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // The button and its preview fade with the tile's other buttons (the button draws itself at its
    // panel opacity); faded, they let the mouse through.
    void setFade(double opacity);
    void setPreviewToolTip(const QString &text);
    void raiseWithPreview();

    SlideButton *previewButton() const;
    // The icon shown now.
    QString iconPath() const { return m_iconPath; }
    // Tells the owner the user chose this transition: the preview shows itself for a while.
    void announceChoice(const QString &uuid);
    void announceApplyToAll(const QString &uuid);

signals:
    void transitionClicked(const QString &transitionUuid);
    void applyToAllClicked(const QString &transitionUuid);
    void previewClicked();

private:
    void updateVisibility();
    bool hasTransition() const;
    // Stands on the right edge of the tile, halfway down.
    void placeBy(const QRect &tileGeometry);

    QString m_transition;
    QString m_iconPath;
    bool m_shown = true;
    bool m_tileVisible = true;
    QPointer<SlideButton> m_preview;
    QPointer<CEventGeom> m_tileGeometry;
};
