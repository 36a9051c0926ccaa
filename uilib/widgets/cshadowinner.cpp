/*
 * Keeps shadow strips on a scroll area in step with its scroll bars. setSides() creates the strips
 * on demand; the private object, which is both event filter and connection context, works out
 * their visibility again on each value or range change and when the area is shown. The strips are
 * children of the scroll area, not of this object, so they are held through guarded pointers.
 */
#include "uilib/widgets/cshadowinner.h"

#include "uilib/widgets/cshadowedge.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QScrollBar>

class CShadowInner::Private : public QObject
{
public:
    explicit Private(QObject *parent)
        : QObject(parent)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target && event->type() == QEvent::Show && target->isVisible())
            refresh(false);
        // Only observes: false lets the event go on to the scroll area.
        return false;
    }

    static bool scrollable(const QScrollBar *bar) { return bar && bar->maximum() != bar->minimum(); }

    void refresh(bool animated)
    {
        if (!target)
            return;
        ++refreshes;
        const QScrollBar *h = target->horizontalScrollBar();
        const QScrollBar *v = target->verticalScrollBar();
        // With both vertical sides enabled and a range of 0 to 100, value 0 shows only Bottom, 40
        // shows Top and Bottom, and 100 only Top. An empty range shows neither.
        const struct
        {
            int side;
            bool shown;
        } order[] = {
            {CShadowEdge::Left, scrollable(h) && h->value() > h->minimum()},
            {CShadowEdge::Right, scrollable(h) && h->value() < h->maximum()},
            {CShadowEdge::Top, scrollable(v) && v->value() > v->minimum()},
            {CShadowEdge::Bottom, scrollable(v) && v->value() < v->maximum()},
        };
        for (const auto &entry : order) {
            if (!(sides & entry.side))
                continue;
            CShadowEdge *widget = edges.value(entry.side);
            if (widget)
                widget->setVisible(entry.shown, animated);
        }
    }

    QPointer<QAbstractScrollArea> target;
    int sides = 0;
    QMap<int, QPointer<CShadowEdge>> edges;
    int refreshes = 0;
};

CShadowInner::CShadowInner(QAbstractScrollArea *target, QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
    d->target = target;
    if (!target)
        return;
    target->installEventFilter(d);
    // A refresh from a scroll bar animates the strips; the one at show time does not.
    for (QScrollBar *bar : {target->horizontalScrollBar(), target->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, d, [this] { d->refresh(true); });
        connect(bar, &QScrollBar::rangeChanged, d, [this] { d->refresh(true); });
    }
}

// Private is a child QObject, so Qt deletes it with this object, and its connections and event
// filter end with it.
CShadowInner::~CShadowInner() = default;

int CShadowInner::sides() const
{
    return d->sides;
}

void CShadowInner::setSides(int sides)
{
    // Stored even without a target, so sides() still returns what was set.
    d->sides = sides;
    if (!d->target)
        return;
    for (int side : {1, 2, 4, 8}) {
        // The lookup gives null both for a side not made yet and for a strip already destroyed, so
        // either is created anew.
        if ((sides & side) && !d->edges.value(side)) {
            auto *edge = new CShadowEdge(side, d->target);
            // Placed and hidden first; the refresh below then shows the strip if there is content
            // behind that edge. It starts with size 0 and no colour, which the caller sets through
            // edge().
            edge->setPlacement(2, d->target->viewport()->geometry());
            edge->setVisible(false, false);
            d->edges.insert(side, edge);
        }
    }
    d->refresh(false);
}

CShadowEdge *CShadowInner::edge(int side) const
{
    return d->edges.value(side);
}

int CShadowInner::refreshCount() const
{
    return d->refreshes;
}
