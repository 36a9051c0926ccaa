#pragma once

#include "uilib/hooks/itextoptioncallback.h"

class QObject;
class QTextDocument;

// The widgets whose inner text document takes an adjusted default text option. One entry per
// object; the callback belongs to the object. GUI thread only.
// Stores or replaces the entry; the entry goes when the object is destroyed.
void registerTextOptionCallback(QObject *object, Glob::ITextOptionCallback *callback);
void unregisterTextOptionCallback(QObject *object);

// The callback of the first registered object (in key order) whose first descendant text document
// is document, or null.
Glob::ITextOptionCallback *textOptionCallbackFor(const QTextDocument *document);
