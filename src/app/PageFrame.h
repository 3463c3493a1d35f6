#pragma once
// Texts of the page frame: the menu hints, the header descriptions, and the message
// shown when the signed-in technician's access areas change.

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

}  // namespace pelidor
