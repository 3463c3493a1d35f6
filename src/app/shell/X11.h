#pragma once
// Small helpers over the X server's connection for the window facts Qt does not give
// (other programs' windows, their properties). Only where the build has xcb.

#ifdef PELIDOR_HAVE_XCB
#include <QByteArray>
#include <xcb/xcb.h>

namespace pelidor::x11 {

// The program's X connection; null off X11.
xcb_connection_t* Connection();
xcb_window_t RootOf(xcb_connection_t* c);
// An existing atom by name; XCB_ATOM_NONE when the server has none of that name.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);
// A window's property as raw bytes (at most `words` 32-bit words); empty when missing.
QByteArray Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    uint32_t words = 4096);

// A count of the changes the X server reported of the screen's top-level windows (any
// program's: created, mapped, unmapped, moved, resized, restacked, destroyed) and of the root
// window's properties (the window manager's stacking list and active window). Counting starts
// at the first call, which is on the UI thread; later calls may come from any thread. 0 off X11.
quint64 TopLevelChanges();

}  // namespace pelidor::x11
#endif
