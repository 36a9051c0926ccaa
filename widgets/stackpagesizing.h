#pragma once

#include <QHash>
#include <QObject>
#include <QSizePolicy>

class QStackedWidget;
class QWidget;

// Makes a stacked widget as large as its current page asks, not as its largest page: a stack sizes
// itself by every page it holds, shown or not, so one wide page would keep the whole window wide on
// every other page. The pages out of view take the ignored size policy; the page in view has its own
// back. Follows the stack's current page for the stack's life. GUI thread only.
class StackPageSizing : public QObject
{
    Q_OBJECT

public:
    explicit StackPageSizing(QStackedWidget *stack);

private:
    void follow();
    void restore(QWidget *page);

    QStackedWidget *m_stack = nullptr;
    // The own policies of the pages that are out of view.
    QHash<QWidget *, QSizePolicy> m_ownPolicies;
};
