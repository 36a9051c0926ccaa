/*
 * Hands out a reference-counted list of animation pointers that comes from the factory function
 * and deletes itself when release() takes back the last reference.
 */
#include "titles/textanimationcollection.h"

#include <new>

HRESULT createTextAnimationCollection(TextAnimationCollection **collection)
{
    if (!collection)
        return E_INVALIDARG;
    *collection = new (std::nothrow) TextAnimationCollection;
    return *collection ? S_OK : E_OUTOFMEMORY;
}

int TextAnimationCollection::addRef()
{
    return ++m_referenceCount;
}

int TextAnimationCollection::release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const int remaining = --m_referenceCount;
    if (remaining == 0)
        delete this;
    return remaining;
}

void TextAnimationCollection::add(TextAnimation *animation)
{
    m_animations.append(animation);
}

int TextAnimationCollection::count() const
{
    return m_animations.size();
}

TextAnimation *TextAnimationCollection::at(int index) const
{
    // value() gives null for an index outside the list.
    return m_animations.value(index, nullptr);
}
