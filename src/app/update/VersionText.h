#pragma once
// Version texts: this program's own, the installed copy's (from its apps entry) and the
// ones the server and the website hand out. Comparing reads each dot-separated part as a
// whole number, a part that is not digits alone (such as "256-R") as 0; only a plain
// version (digits and dots) from outside can count as newer or name a download.

#include <QString>

namespace pelidor {

// -1, 0 or 1 by the parts in order; missing parts count as 0.
int CompareVersions(const QString& a, const QString& b);
// Digits and dots, one to four parts, at most 40 characters.
bool IsPlainVersion(const QString& text);
// The text without leading and trailing spaces and control characters is plain and
// newer than this program.
bool IsNewerVersion(const QString& text);

}  // namespace pelidor
