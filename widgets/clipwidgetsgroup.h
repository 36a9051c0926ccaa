#pragma once

#include "widgets/abstractclipwidget.h"

#include <QObject>
#include <QSet>
#include <QVector>

// Keeps one tile of a page selected: a member's press (checkedChanged) or click makes it the
// selection and unchecks the others; a selected tile that goes away leaves no selection.
class ClipWidgetsGroup : public QObject
{
    Q_OBJECT

public:
    explicit ClipWidgetsGroup(QObject *parent = nullptr);
    ~ClipWidgetsGroup() override;

    // An empty pointer or a tile already in the group is ignored.
    void addWidget(const AbstractClipWidgetPtr &widget);
    // The members still alive, in the order they joined.
    QVector<AbstractClipWidgetPtr> widgets() const;

    AbstractClipWidgetPtr selected() const { return m_selected; }
    // Checks the new selection and unchecks every other member (silently), then announces it. An empty
    // pointer unchecks every member.
    void setSelected(const AbstractClipWidgetPtr &widget);

Q_SIGNALS:
    void selectionChanged(AbstractClipWidgetPtr widget);
    void clicked(AbstractClipWidgetPtr widget);

private:
    void onDestroyed(QObject *object);

    AbstractClipWidgetPtr m_selected;
    // Where the selection lived, to recognise its destruction however far it has gone.
    QObject *m_selectedAddress = nullptr;
    // Members in the order they joined; gone ones stay until they are half of the list.
    QVector<AbstractClipWidgetPtr> m_widgets;
    // The addresses of the live members.
    QSet<const QObject *> m_members;
    int m_gone = 0;
};
