/*
 * Keeps one reference to each stored picture and drops it on replacement or destruction.
 */
#include "titles/cliprecord.h"

#include "render/rendertarget.h"

ClipRecord::~ClipRecord()
{
    for (rendertarget *texture : qAsConst(textures)) {
        if (texture)
            texture->release();
    }
}

void ClipRecord::setTexture(const QString &name, rendertarget *texture)
{
    // An unknown name yields null, so a first store releases nothing.
    rendertarget *previous = textures.value(name);
    if (previous && previous != texture)
        previous->release();
    textures.insert(name, texture);
}
