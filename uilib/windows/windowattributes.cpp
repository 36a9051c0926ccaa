/*
 * Turns requests about a widget's window into Qt window flags and activation calls, and asks the X
 * server over Qt's own xcb connection about compositing. The flag setters share topLevel and
 * changeFlags, so flags that already match are left alone. Both compositing functions depend on
 * qtXcbConnection, whose null off the xcb platform makes them answer false. mayChangeComposition
 * filters native events cheaply after its first call, while isCompositionEnabled waits for two
 * server replies.
 */
#include "uilib/windows/windowattributes.h"

#include "uilib/windows/cplatformintegration.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

QWidget *topLevel(QWidget *widget)
{
    return widget ? widget->window() : nullptr;
}

// Clears before it sets, so a bit named in both masks ends up set.
void changeFlags(QWidget *window, Qt::WindowFlags set, Qt::WindowFlags clear)
{
    const Qt::WindowFlags before = window->windowFlags();
    const Qt::WindowFlags after = (before & ~clear) | set;
    if (after == before)
        return;
    // Read before the change: setWindowFlags hides the window, so asking afterwards would give
    // false and leave it hidden.
    const bool wasVisible = window->isVisible();
    window->setWindowFlags(after);
    if (wasVisible)
        window->show();
}

xcb_connection_t *qtXcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<xcb_connection_t *>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")));
}

int qtX11ScreenNumber()
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!native || !screen)
        return 0;
    // The number itself is packed into the returned pointer, so it is converted and not
    // dereferenced.
    return static_cast<int>(reinterpret_cast<quintptr>(native->nativeResourceForScreen("x11screen", screen)));
}

} // namespace

void forceForeground(QWidget *widget)
{
    QWidget *window = topLevel(widget);
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
}

void setStayOnTop(QWidget *widget, bool onTop)
{
    if (QWidget *window = topLevel(widget))
        changeFlags(window, onTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags(),
                    onTop ? Qt::WindowFlags() : Qt::WindowStaysOnTopHint);
}

void setShowWithoutActivating(QWidget *widget, bool withoutActivating)
{
    QWidget *window = topLevel(widget);
    if (!window)
        return;
    // Set before changeFlags, whose show() must already honour the attribute.
    window->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    changeFlags(window, withoutActivating ? Qt::WindowDoesNotAcceptFocus : Qt::WindowFlags(),
                withoutActivating ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus);
}

void setTaskbarButtonVisible(QWidget *widget, bool visible)
{
    QWidget *window = topLevel(widget);
    if (!window)
        return;
    // Qt::Tool shares bits with Qt::Window, so the type is swapped as a whole.
    const Qt::WindowFlags type = visible ? Qt::Window : Qt::Tool;
    if ((window->windowFlags() & Qt::WindowType_Mask) == type)
        return;
    // Qt::Window is 0x01 and Qt::Tool 0x0b: or-ing Window into a tool window would leave 0x0b, so
    // the whole type is cleared first.
    changeFlags(window, type, Qt::WindowType_Mask);
}

void startSystemMove(QWidget *widget)
{
    QWidget *window = topLevel(widget);
    if (!window || !window->isVisible())
        return;
    if (auto *integration = window->findChild<CPlatformIntegration *>(QString(), Qt::FindDirectChildrenOnly)) {
        integration->startUserMove();
        return;
    }
    if (QWindow *handle = window->windowHandle())
        handle->startSystemMove();
}

bool isCompositionEnabled()
{
    xcb_connection_t *connection = qtXcbConnection();
    if (!connection)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(qtX11ScreenNumber());
    // The reply is malloc'ed, or null on an error, hence the std::free deleter. The 0 lets the
    // server create a name it does not know yet; such an atom simply has no owner.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr),
        &std::free);
    if (!atom)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

bool mayChangeComposition(const QByteArray &eventType, const void *message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    // XFixes' first event is its selection notice; its number on this connection is asked once.
    static const int selectionNotify = [] {
        xcb_connection_t *connection = qtXcbConnection();
        if (!connection)
            return -1;
        static const char name[] = "XFIXES";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> extension(
            xcb_query_extension_reply(connection, xcb_query_extension(connection, std::strlen(name), name), nullptr),
            &std::free);
        // -1 means no connection or no XFixes and matches no event; being static, the answer stays
        // for the life of the process.
        return extension && extension->present ? int(extension->first_event) : -1;
    }();
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, so it is masked off: 0xd7 and 0x57 both
    // compare as 0x57.
    return selectionNotify > 0 && (event->response_type & 0x7f) == selectionNotify;
}
