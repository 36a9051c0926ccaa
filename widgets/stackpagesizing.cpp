/*
 * Runs once at construction and again on each page change: follow saves and replaces the policies
 * of pages out of view, gives the current page its own back, then clears the entries of pages no
 * longer in the stack. An entry in the hash means that the page carries the ignored policy now.
 */
#include "widgets/stackpagesizing.h"

#include <QStackedWidget>

StackPageSizing::StackPageSizing(QStackedWidget *stack)
    : QObject(stack)
    , m_stack(stack)
{
    connect(stack, &QStackedWidget::currentChanged, this, [this] { follow(); });
    follow();
}

void StackPageSizing::follow()
{
    QWidget *current = m_stack->currentWidget();
    for (int i = 0; i < m_stack->count(); ++i) {
        QWidget *page = m_stack->widget(i);
        if (page == current) {
            restore(page);
        } else if (!m_ownPolicies.contains(page)) {
            // Saved only once: a second save would store the ignored policy as the page's own.
            m_ownPolicies.insert(page, page->sizePolicy());
            // A deleted page must not stay behind as a dangling key.
            connect(page, &QObject::destroyed, this, [this, page] { m_ownPolicies.remove(page); });
            QSizePolicy ignored = page->sizePolicy();
            ignored.setHorizontalPolicy(QSizePolicy::Ignored);
            ignored.setVerticalPolicy(QSizePolicy::Ignored);
            page->setSizePolicy(ignored);
        }
    }
    // A page that left the stack has its own policy back.
    for (auto it = m_ownPolicies.begin(); it != m_ownPolicies.end();) {
        if (m_stack->indexOf(it.key()) < 0) {
            QWidget *page = it.key();
            // Copied first, because erase invalidates the entry.
            const QSizePolicy own = it.value();
            it = m_ownPolicies.erase(it);
            disconnect(page, SIGNAL(destroyed(QObject*)), this, nullptr);
            page->setSizePolicy(own);
        } else {
            ++it;
        }
    }
}

void StackPageSizing::restore(QWidget *page)
{
    const auto it = m_ownPolicies.constFind(page);
    if (it == m_ownPolicies.constEnd())
        return;
    const QSizePolicy own = it.value();
    m_ownPolicies.erase(it);
    disconnect(page, SIGNAL(destroyed(QObject*)), this, nullptr);
    page->setSizePolicy(own);
}
