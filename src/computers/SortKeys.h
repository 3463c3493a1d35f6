#pragma once
// Sort keys of the computer lists, made once per computer so that a sort compares plain
// numbers: the rank of a text among all texts of a list, and a time in milliseconds.

#include <QString>
#include <vector>

namespace pelidor {

// Per text: its rank in the order of the texts with their ASCII letters upper-cased,
// compared by UTF-16 unit (a shorter text before a longer one it begins). Texts equal in
// that form share a rank; ranks count from 0 without gaps.
std::vector<int> FoldedTextRanks(const std::vector<QString>& texts);

// Milliseconds since the epoch of a time that ParseIso8601 reads; false where it reads
// none. The usual form with "Z" or an offset is read here without a date object.
bool IsoTimeMsecs(const QString& text, qint64& msecs);

}  // namespace pelidor
