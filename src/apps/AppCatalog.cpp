/*
 * Finds catalogue rows by key or by program file name, and holds the wildcard matcher that the
 * file name lookup rests on. A path given to CatalogIndexOfExe is cut to its file name, looked up
 * in a hash of plain names and then tried against the masks through ExeItemMatches and MaskMatch.
 * Where several rows fit, the lowest row number wins, so the order of the catalogue decides. The
 * index of program items is built on the first lookup and only read afterwards.
 */
#include "apps/AppCatalog.h"

#include "platform/Text.h"

#include <QHash>
#include <QStringTokenizer>
#include <algorithm>

namespace pelidor {

namespace {

template <typename TRow>
int IndexOfKey(const std::vector<TRow>& rows, QStringView key)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (SameTextAscii(rows[i].Key, key))
            return int(i);
    return -1;
}

// Reads the bracket set that opens at mask[at] ("["). Gives the index after its closing
// "]" and whether c is in the set; -1 when the set is not closed.
qsizetype MatchSet(QStringView mask, qsizetype at, char16_t c, bool& inSet)
{
    qsizetype i = at + 1;
    bool negate = false;
    if (i < mask.size() && (mask[i] == u'!' || mask[i] == u'^')) {
        negate = true;
        ++i;
    }
    const char16_t lower = AsciiLowerChar(c);
    bool found = false;
    bool first = true;
    // A "]" that stands first in the set, also right after "!" or "^", is a member and does not
    // close it: "[]a]" holds "]" and "a".
    while (i < mask.size() && (first || mask[i] != u']')) {
        first = false;
        char16_t from = AsciiLowerChar(mask[i].unicode());
        char16_t to = from;
        // A "-" makes a range only when a character other than "]" follows it, so the "-" in
        // "[a-]" is a plain member.
        if (i + 2 < mask.size() && mask[i + 1] == u'-' && mask[i + 2] != u']') {
            to = AsciiLowerChar(mask[i + 2].unicode());
            i += 3;
        } else {
            i += 1;
        }
        if ((lower >= from && lower <= to) || (c >= from && c <= to))
            found = true;
    }
    if (i >= mask.size())
        return -1;
    inSet = found != negate;
    return i + 1;
}

// MaskMatch asks this first, because its walk may end before it reaches an unclosed set. The
// character given to MatchSet is arbitrary: only whether the set closes counts here.
bool MaskReadable(QStringView mask)
{
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] != u'[')
            continue;
        bool unused = false;
        const qsizetype next = MatchSet(mask, i, u'a', unused);
        if (next < 0)
            return false;
        // The loop's own ++i then lands just behind the "]".
        i = next - 1;
    }
    return true;
}

QStringView FileNameOfPath(QStringView path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    // Without a slash lastIndexOf gives -1 and the whole path is the name; a trailing slash leaves
    // the name empty.
    return path.mid(slash + 1);
}

bool EndsWithExe(QStringView text)
{
    return text.endsWith(u".exe", Qt::CaseInsensitive);
}

bool ItemMatchesName(QStringView item, QStringView name)
{
    return HasWildcards(item) ? MaskMatch(name, item) : SameTextAscii(item, name);
}

}  // namespace

bool HasWildcards(QStringView text)
{
    for (QChar c : text)
        if (c == u'*' || c == u'?' || c == u'[')
            return true;
    return false;
}

bool MaskMatch(QStringView name, QStringView mask)
{
    if (!MaskReadable(mask))
        return false;
    // The usual greedy walk: the last "*" seen is retried one character further on a miss.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size()) {
            const char16_t mc = mask[m].unicode();
            if (mc == u'*') {
                starMask = m++;
                starName = n;
                continue;
            }
            if (mc == u'[') {
                bool inSet = false;
                const qsizetype next = MatchSet(mask, m, name[n].unicode(), inSet);
                if (inSet) {
                    m = next;
                    ++n;
                    continue;
                }
            } else if (mc == u'?' || AsciiLowerChar(mc) == AsciiLowerChar(name[n].unicode())) {
                ++m;
                ++n;
                continue;
            }
        }
        if (starMask < 0)
            return false;
        // For "aab" against "*ab" the first "a" fits and the second misses "b", so the star takes
        // one character and the walk starts again at "ab", which fits.
        m = starMask + 1;
        n = ++starName;
    }
    // Once the name is used up, only stars may be left in the mask, as they can stand for no
    // characters.
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

bool ExeItemMatches(QStringView item, QStringView fileName)
{
    if (fileName.isEmpty() || item.startsWith(u"lnk:", Qt::CaseInsensitive))
        return false;
    if (ItemMatchesName(item, fileName))
        return true;
    // The mask "gimp-[0-9]*.exe" becomes "gimp-[0-9]*" here and so fits a file named "gimp-2.10".
    return EndsWithExe(item) && !EndsWithExe(fileName) && ItemMatchesName(item.chopped(4), fileName);
}

int CatalogIndex(QStringView key)
{
    return IndexOfKey(CatalogApps(), key);
}

int InstallIndex(QStringView key)
{
    return IndexOfKey(CatalogInstalls(), key);
}

int CatalogIndexOfExe(QStringView path)
{
    // The program items of every row, read once: the plain ones by their lower-case names
    // (with and without ".exe"), the masks in row order, so that a lookup of a scan's
    // thousands of names costs one hash look-up and the few masks each.
    struct TExeItems {
        QHash<QString, int> Plain;  // lower-case name -> first row
        std::vector<std::pair<int, QString>> Masks;
    };
    static const TExeItems items = [] {
        TExeItems out;
        const std::vector<TCatalogApp>& rows = CatalogApps();
        for (size_t i = 0; i < rows.size(); ++i)
            for (QStringView piece : QStringTokenizer(rows[i].Exes, u';')) {
                const QStringView item = piece.trimmed();
                if (item.isEmpty() || item.startsWith(u"lnk:", Qt::CaseInsensitive))
                    continue;
                if (HasWildcards(item)) {
                    out.Masks.emplace_back(int(i), item.toString());
                    continue;
                }
                // Keeps the smaller row number when two rows name the same program.
                out.Plain.insert(AsciiLower(item), std::min(out.Plain.value(AsciiLower(item), int(i)), int(i)));
                if (EndsWithExe(item)) {
                    const QString bare = AsciiLower(item.chopped(4));
                    out.Plain.insert(bare, std::min(out.Plain.value(bare, int(i)), int(i)));
                }
            }
        return out;
    }();
    const QStringView name = FileNameOfPath(path);
    if (name.isEmpty())
        return -1;
    int row = items.Plain.value(AsciiLower(name), -1);
    for (const auto& [maskRow, mask] : items.Masks) {
        // The masks are in row order, so none from here on can beat the plain hit. With a plain
        // hit in row 40, a mask of row 12 is still tried and one of row 40 ends the search.
        if (row >= 0 && maskRow >= row)
            break;
        if (ExeItemMatches(mask, name))
            return maskRow;
    }
    return row;
}

}  // namespace pelidor
