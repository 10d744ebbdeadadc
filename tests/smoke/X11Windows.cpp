#include "X11Windows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace velm::test {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
}

// The 32-bit values of a window property (empty when it has none).
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// A client message about `window` of `type` with data (first, current time), sent to `to`.
void SendMessage(xcb_connection_t* c, xcb_window_t to, xcb_window_t window, xcb_atom_t type, uint32_t first,
                 uint32_t mask) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = first;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

}  // namespace

std::vector<uint32_t> ForeignWindowsOfThisProcess() {
    std::vector<uint32_t> found;
    xcb_connection_t* c = Connection();
    if (!c) return found;
    std::set<uint32_t> own;
    for (const QWindow* w : QGuiApplication::allWindows()) own.insert(static_cast<uint32_t>(w->winId()));
    const xcb_atom_t clients = Atom(c, "_NET_CLIENT_LIST"), pid = Atom(c, "_NET_WM_PID");
    for (const uint32_t w : Cardinals(c, Root(c), clients, XCB_ATOM_WINDOW)) {
        if (own.count(w)) continue;
        const std::vector<uint32_t> p = Cardinals(c, w, pid, XCB_ATOM_CARDINAL);
        if (!p.empty() && p[0] == static_cast<uint32_t>(::getpid())) found.push_back(w);
    }
    return found;
}

void AskToClose(uint32_t window) {
    if (xcb_connection_t* c = Connection())
        SendMessage(c, window, window, Atom(c, "WM_PROTOCOLS"), Atom(c, "WM_DELETE_WINDOW"), XCB_EVENT_MASK_NO_EVENT);
}

void ActivateAsTheUser(uint32_t window) {
    // Source 2: a pager, on the user's behalf.
    if (xcb_connection_t* c = Connection())
        SendMessage(c, Root(c), window, Atom(c, "_NET_ACTIVE_WINDOW"), 2,
                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

}  // namespace velm::test
