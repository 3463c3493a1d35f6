/*
 * Asks the X server for window facts over the connection Qt already holds, and counts changes of
 * the top-level windows. Atom and property lookups wait for the server's reply, copy out what they
 * need and free it. The change counter is set up once, on the first call: it reads the root
 * window's event mask, puts a filter into Qt's event handling and then widens the mask. From then
 * on the filter raises an atomic number, which callers just read.
 */
#include "app/shell/X11.h"

#ifdef PELIDOR_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pelidor::x11 {

xcb_connection_t* Connection()
{
    // qGuiApp is null until the application object exists, and the native interface is null on a
    // platform other than X11; both end as a null connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t* c)
{
    // Takes the first screen from the setup data received at connect time, so no request is sent.
    // The connection must not be null.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // The 1 means "only if it exists": the server looks the name up and does not create a new
    // atom.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

QByteArray Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t words)
{
    // Lets the result of Atom be passed in unchecked.
    if (property == XCB_ATOM_NONE)
        return QByteArray();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, words), nullptr);
    QByteArray bytes;
    // A reply of type none means the window has no such property. The value lies inside the reply,
    // so it is copied before the free.
    if (reply && reply->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return bytes;
}

namespace {

// A field of an X event of the kind TEvent.
template <class TEvent>
xcb_window_t EventWindow(const xcb_generic_event_t* event, xcb_window_t TEvent::*field)
{
    return reinterpret_cast<const TEvent*>(event)->*field;
}

// The window whose substructure an event reports a change of (the parent of the window that
// was made, mapped, moved ...); XCB_WINDOW_NONE for an event of another kind.
xcb_window_t SubstructureOf(const xcb_generic_event_t* event)
{
    // The top bit marks events sent by another client with SendEvent; masked off, 0x96 becomes
    // 0x16 (22), a configure notify.
    switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: return EventWindow(event, &xcb_configure_notify_event_t::event);
    case XCB_CREATE_NOTIFY: return EventWindow(event, &xcb_create_notify_event_t::parent);
    case XCB_MAP_NOTIFY: return EventWindow(event, &xcb_map_notify_event_t::event);
    case XCB_UNMAP_NOTIFY: return EventWindow(event, &xcb_unmap_notify_event_t::event);
    case XCB_DESTROY_NOTIFY: return EventWindow(event, &xcb_destroy_notify_event_t::event);
    case XCB_REPARENT_NOTIFY: return EventWindow(event, &xcb_reparent_notify_event_t::event);
    case XCB_CIRCULATE_NOTIFY: return EventWindow(event, &xcb_circulate_notify_event_t::event);
    case XCB_GRAVITY_NOTIFY: return EventWindow(event, &xcb_gravity_notify_event_t::event);
    default: return XCB_WINDOW_NONE;
    }
}

// Counts the root window's substructure and property events. Where the program asked for the
// substructure events itself, they are taken here and not handed on: Qt did not ask for them,
// and would read another program's moved window as a change of the screens.
class TRootWatch final : public QAbstractNativeEventFilter {
public:
    TRootWatch(xcb_window_t root, bool ownSubstructure) : FRoot(root), FOwnSubstructure(ownSubstructure) {}
    std::atomic<quint64> Count{0};

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY:
            if (EventWindow(event, &xcb_property_notify_event_t::window) == FRoot)
                Count.fetch_add(1, std::memory_order_relaxed);
            return false;
        case XCB_CONFIGURE_NOTIFY:
            // An event about the root itself also carries the root in its event field, so without
            // this exit it would be counted below and perhaps kept from Qt.
            if (EventWindow(event, &xcb_configure_notify_event_t::window) == FRoot)
                return false;  // the screen itself: Qt's
            break;
        default: break;
        }
        if (SubstructureOf(event) != FRoot)
            return false;
        Count.fetch_add(1, std::memory_order_relaxed);
        return FOwnSubstructure;
    }

private:
    xcb_window_t FRoot;
    bool FOwnSubstructure;
};

}  // namespace

quint64 TopLevelChanges()
{
    static TRootWatch* watch = []() -> TRootWatch* {
        xcb_connection_t* c = Connection();
        if (!c)
            return nullptr;
        const xcb_window_t root = RootOf(c);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        if (!attributes)
            return nullptr;
        // Setting the event mask replaces this client's old one, so the bits already selected are
        // read first and kept.
        const uint32_t had = attributes->your_event_mask;
        free(attributes);
        const uint32_t mask = had | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        auto* made = new TRootWatch(root, !(had & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY));
        // The filter goes in before the mask is widened, so that the added events do not reach Qt
        // unfiltered.
        qGuiApp->installNativeEventFilter(made);
        if (mask != had) {
            xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
        }
        return made;
    }();
    return watch ? watch->Count.load(std::memory_order_relaxed) : 0;
}

}  // namespace pelidor::x11
#endif
