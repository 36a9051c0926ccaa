#pragma once

#include <QObject>

class QAbstractScrollArea;
class CShadowEdge;

// Companion of a scroll area: for each enabled side it shows a shadow strip along that edge while
// more content lies behind it, and hides it when the view reaches that end.
class CShadowInner : public QObject
{
public:
    CShadowInner(QAbstractScrollArea *target, QObject *parent = nullptr);
    ~CShadowInner() override;

    // Bits: 1 top, 2 left, 4 right, 8 bottom.
    int sides() const;
    void setSides(int sides);
    CShadowEdge *edge(int side) const;
    int refreshCount() const;

private:
    class Private;
    Private *d;
};
