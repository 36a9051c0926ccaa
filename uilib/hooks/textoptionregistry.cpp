/*
 * Keeps a map from objects to their callbacks and finds a document's callback by searching the
 * descendants of the registered objects. Registration also ties the entry's removal to the
 * object's destroyed signal.
 */
#include "uilib/hooks/textoptionregistry.h"

#include <QObject>
#include <QTextDocument>
#include <map>

namespace {

// Built on first use, so it does not depend on the order of static initialisation.
std::map<QObject *, Glob::ITextOptionCallback *> &registry()
{
    static std::map<QObject *, Glob::ITextOptionCallback *> callbacks;
    return callbacks;
}

} // namespace

void registerTextOptionCallback(QObject *object, Glob::ITextOptionCallback *callback)
{
    if (!object)
        return;
    registry()[object] = callback;
    // A repeated registration adds another connection; removing an absent entry is harmless.
    QObject::connect(
        object, &QObject::destroyed, object, [object] { unregisterTextOptionCallback(object); }, Qt::DirectConnection);
}

void unregisterTextOptionCallback(QObject *object)
{
    registry().erase(object);
}

Glob::ITextOptionCallback *textOptionCallbackFor(const QTextDocument *document)
{
    for (const auto &entry : registry()) {
        if (!entry.first)
            continue;
        // Searched anew on each call, so a document created after the registration is found as
        // well.
        if (entry.first->findChild<QTextDocument *>(QString(), Qt::FindChildrenRecursively) == document)
            return entry.second;
    }
    return nullptr;
}
