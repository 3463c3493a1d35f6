#pragma once
// Texts and sizes of the page frame: the menu hints, the header descriptions, the message
// shown when the signed-in technician's access areas change, and the heights of a page
// header in the Windows 11 look. Plain functions, called on the UI thread.

#include <QString>

namespace pelidor {

// The description line of a page header for a title; empty for any other text.
QString PageDescription(const QString& title);
// The hint of a page's menu button; empty for an index outside the table.
QString MenuHint(int index);
// The badge text of the Customers button: the number below 100, else "99+".
QString BadgeText(int count);
// "Your access changed: ..." for the areas before and after; empty when none changed.
QString AccessChangeMessage(bool hadMsp, bool hasMsp, bool hadOffice, bool hasOffice);

// A page header in the Windows 11 look, in units: the title's row and the header (with its
// room of 14 above and 8 below) follow the page title's size ratio; the description's row
// is 22 high, or as high as its lines where it wraps, and the header grows by that much and
// no more.
struct TFluentHeaderHeights {
    int Title = 40;
    int Description = 22;
    int Header = 14 + 64 + 8;
};
// titleRatio: the page title's size ratio; descriptionText: the height of the description's
// lines at the header's width, in units.
TFluentHeaderHeights FluentHeaderHeights(double titleRatio, int descriptionText);

}  // namespace pelidor
