#pragma once

#include <QString>

// Breadcrumbs of what an engine thread is doing ("audiorender" -> "apply_settings"), kept by the
// application in a map that a crash report shows. The engine cannot reach the application object,
// so the application registers itself here at start-up; tests may register a recorder of their own.
// The registered object must take any thread's calls.
class IComponentStates
{
public:
    virtual ~IComponentStates() = default;

    virtual void setComponentState(const QString &key, const QString &stage) = 0;
    virtual void removeComponentState(const QString &key) = 0;

    // Null unregisters; an object unregisters itself before it goes away.
    static void setInstance(IComponentStates *states);
    static IComponentStates *instance();

    // Forward to the registered object; nothing without one.
    static void set(const QString &key, const QString &stage);
    static void remove(const QString &key);
};
