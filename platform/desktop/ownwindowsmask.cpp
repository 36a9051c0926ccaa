/*
 * Asks the X server for the windows directly under the root and builds, from the bottom of the
 * stack to the top, the region where one process's windows show. ofProcess opens its own
 * connection, walks that stack and lets belongsTo decide whether a window's rectangle is added or
 * cut out. belongsTo compares the ids that processOf reads from the window and its direct
 * children. Each request waits for its reply, and a failed one gives a null reply that is checked
 * before use.
 */
#include "platform/desktop/ownwindowsmask.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence std::free. Child lists
// and property values point into the reply, so it must outlive them.
template<typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T> Reply<T> reply(T *value)
{
    return Reply<T>(value, &std::free);
}

// The argument 1 means only if it exists: an atom the server does not know comes back as
// XCB_ATOM_NONE and is not created.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto answer =
        reply(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
    return answer ? answer->atom : XCB_ATOM_NONE;
}

qint64 processOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    const auto property = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The value is read as one 32-bit number, so another format or fewer than 4 bytes gives -1,
    // which matches no real process id.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4)
        return -1;
    return *static_cast<const quint32 *>(xcb_get_property_value(property.get()));
}

// The window, or one of its children (a client inside a window manager's frame), is the process's.
bool belongsTo(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom, qint64 processId)
{
    if (processOf(connection, window, pidAtom) == processId)
        return true;
    const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (processOf(connection, children[i], pidAtom) == processId)
            return true;
    }
    return false;
}

} // namespace

QRegion OwnWindowsMask::ofProcess(qint64 processId)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QRegion();
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return QRegion();
    }
    QRegion own;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem && pidAtom != XCB_ATOM_NONE;
         xcb_screen_next(&screen)) {
        const xcb_window_t root = screen.data->root;
        const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (!tree)
            continue;
        // The root's children come bottom to top: a window covers what lies below it.
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const auto attributes = reply(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
            // Unmapped and input-only windows draw nothing; subtracting them would black out
            // visible parts of the program.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
                attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            const auto geometry =
                reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr));
            if (!geometry)
                continue;
            // X leaves the border out of the size: width 100 with border 2 covers 104 pixels from
            // x.
            const QRect area(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                             geometry->height + 2 * geometry->border_width);
            // Order matters: an own window over columns 0 to 99, then a foreign one from 50,
            // leaves 0 to 49.
            if (belongsTo(connection, children[i], pidAtom, processId))
                own += area;
            else
                own -= area;
        }
        break; // the default screen only: the screenshot is of it
    }
    xcb_disconnect(connection);
    return own;
}
