#include "uilib/hooks/qtfunctionhooks.h"

#include "uilib/hooks/hookengine.h"
#include "uilib/hooks/textoptionregistry.h"

#include <QApplication>
#include <QLabel>
#include <QRegion>
#include <QTextDocument>
#include <QTextOption>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtGui/private/qwindow_p.h>
#include <qpa/qplatformwindow.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The targets are looked up by their mangled names in the loaded Qt libraries rather than taken as
// member-function pointers: a pointer taken here may be the address of this program's PLT stub,
// while the patch must go into the function that every caller, Qt's own code included, runs.

namespace {

using LabelSetText = void (*)(QLabel *, const QString &);
using SetDefaultTextOption = void (*)(QTextDocument *, const QTextOption &);

LabelSetText g_qtLabelSetText = nullptr;
SetDefaultTextOption g_qtSetDefaultTextOption = nullptr;
bool g_widgetAtHookInstalled = false;

void *qtFunction(const char *mangledName)
{
    return dlsym(RTLD_DEFAULT, mangledName);
}

// The replacements read Qt's private window data and stand in for Qt functions of one release:
// against any other Qt they are left out.
bool runningQtIsTheBuiltOne()
{
    return qtVersionsMatch(qVersion(), QT_VERSION_STR);
}

void *installQtHook(const char *mangledName, void *replacement)
{
    if (!runningQtIsTheBuiltOne())
        return nullptr;
    void *target = qtFunction(mangledName);
    if (!target)
        return nullptr;
    return installHook(hookEngineReady(), target, replacement);
}

bool g_engineReady = false;

void shutDownEngine()
{
    if (hookUninitialize() == HookOk)
        g_engineReady = false;
}

// The window's shape: on X11 the native shape that Qt sets from the window mask.
QRegion nativeRegion(const QWindow *window)
{
    return window->mask();
}

} // namespace

const bool *hookEngineReady()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_engineReady = hookInitialize() == HookOk;
        if (g_engineReady)
            std::atexit(shutDownEngine);
    });
    return &g_engineReady;
}

void *installHook(const bool *ready, void *target, void *replacement)
{
    if (!ready || !*ready)
        return nullptr;
    void *trampoline = nullptr;
    if (hookCreate(target, replacement, &trampoline) != HookOk)
        return nullptr;
    if (hookEnable(target) != HookOk)
        return nullptr;
    return trampoline;
}

bool qtVersionsMatch(const char *runningVersion, const char *builtVersion)
{
    return runningVersion && builtVersion && std::strcmp(runningVersion, builtVersion) == 0;
}

void *installLabelSetTextHook()
{
    void *trampoline = installQtHook("_ZN6QLabel7setTextERK7QString", reinterpret_cast<void *>(&labelSetTextHook));
    if (trampoline)
        g_qtLabelSetText = reinterpret_cast<LabelSetText>(trampoline);
    return trampoline;
}

void *installSetDefaultTextOptionHook()
{
    void *trampoline = installQtHook("_ZN13QTextDocument20setDefaultTextOptionERK11QTextOption",
                                     reinterpret_cast<void *>(&setDefaultTextOptionHook));
    if (trampoline)
        g_qtSetDefaultTextOption = reinterpret_cast<SetDefaultTextOption>(trampoline);
    return trampoline;
}

void *installWindowGeometryHook()
{
    return installQtHook("_ZNK7QWindow8geometryEv", reinterpret_cast<void *>(&windowGeometryHook));
}

void *installWidgetAtHook()
{
    void *trampoline = installQtHook("_ZN12QApplication8widgetAtERK6QPoint", reinterpret_cast<void *>(&widgetAtHook));
    g_widgetAtHookInstalled = trampoline != nullptr;
    return trampoline;
}

bool widgetAtHookInstalled()
{
    return g_widgetAtHookInstalled;
}

void labelSetTextHook(QLabel *label, const QString &text)
{
    const bool changed = label->text() != text;
    g_qtLabelSetText(label, text);
    // The text label of the library is found by its meta-object, so that this engine-level code
    // needs none of the widget classes built on it.
    if (changed && label->inherits("CWidgetText"))
        QMetaObject::invokeMethod(label, "textChanged", Qt::DirectConnection);
}

void setDefaultTextOptionHook(QTextDocument *document, const QTextOption &option)
{
    if (Glob::ITextOptionCallback *callback = textOptionCallbackFor(document)) {
        QTextOption adjusted = option;
        callback->adjustTextOption(adjusted);
        g_qtSetDefaultTextOption(document, adjusted);
        return;
    }
    g_qtSetDefaultTextOption(document, option);
}

QRect windowGeometryHook(const QWindow *window)
{
    const QPlatformWindow *platformWindow = window->handle();
    if (!platformWindow)
        return QWindowPrivate::get(const_cast<QWindow *>(window))->geometry;
    const QHighDpiScaling::ScaleAndOrigin scale = QHighDpiScaling::scaleAndOrigin(window, nullptr);
    const QRect native = platformWindow->geometry();
    const QPoint origin = scale.origin;
    const qreal factor = scale.factor;
    return QRect(origin.x() + qRound((native.x() - origin.x()) / factor),
                 origin.y() + qRound((native.y() - origin.y()) / factor), qRound(native.width() / factor),
                 qRound(native.height() / factor));
}

QWidget *widgetAtHook(const QPoint &globalPoint)
{
    QWidget *top = QApplication::topLevelAt(globalPoint);
    if (!top)
        return nullptr;
    if (!top->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        QWidget *child = top->childAt(top->mapFromGlobal(globalPoint));
        return child ? child : top;
    }
    QWindow *window = top->windowHandle();
    if (!window)
        return nullptr;

    // Look through: cut a small hole under the point into the window's shape, ask again who is
    // there, and put the shape back as it was.
    const QRegion saved = nativeRegion(window);
    const bool hadRegion = !saved.isEmpty();
    QRegion working = hadRegion ? saved : QRegion(QRect(QPoint(0, 0), window->size()));
    const QPoint local = top->mapFromGlobal(globalPoint);
    working = working.xored(QRegion(local.x(), local.y(), 2, 2));
    window->setMask(working);

    QWidget *result = QApplication::topLevelAt(globalPoint) == top ? nullptr : widgetAtHook(globalPoint);

    window->setMask(hadRegion ? saved : QRegion());
    return result;
}
