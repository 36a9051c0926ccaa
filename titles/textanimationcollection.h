#pragma once

#include "platform/base/hresult.h"

#include <QVector>

class TextAnimation;

// The animations acting on one range of a title, attached to that range as its drawing effect.
// It points to animations owned by the text effect. The count is a plain integer: collections
// live on the drawing thread only. It starts at 1 for the creator; release() deletes at zero.
class TextAnimationCollection
{
public:
    int addRef();
    int release();

    void add(TextAnimation *animation);
    int count() const;
    TextAnimation *at(int index) const;

private:
    friend HRESULT createTextAnimationCollection(TextAnimationCollection **collection);
    TextAnimationCollection() = default;
    ~TextAnimationCollection() = default;

    int m_referenceCount = 1;
    QVector<TextAnimation *> m_animations;
};

// Hands out a new empty collection holding one reference.
HRESULT createTextAnimationCollection(TextAnimationCollection **collection);
