#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>

class CButton;
class QAbstractItemView;

// Places the preview button over the chosen text preset of a list while the pointer rests on that
// preset: the button shows (fading) at the item's top-left corner plus an offset, and hides when the
// pointer leaves the item or previews are off. It follows the pointer through the list's viewport.
// GUI thread only.
class PresetPreviewManager : public QObject
{
    Q_OBJECT

public:
    PresetPreviewManager(QAbstractItemView *view, QObject *parent);
    ~PresetPreviewManager() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setButton(CButton *button);
    void setOffset(const QPoint &offset) { m_offset = offset; }

    // Invalid: nothing hovered.
    virtual void setHoveredIndex(const QModelIndex &index);
    QModelIndex hoveredIndex() const { return m_hovered; }

    void updateButton();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractItemView> m_view;
    QPointer<CButton> m_button;
    QPersistentModelIndex m_hovered;
    QPoint m_offset;
    bool m_enabled = false;
};
