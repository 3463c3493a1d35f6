/*
 * Keeps a list of files in compact memory, sorts file names into type families and matches them
 * against search words. A snapshot is filled with AddDir and the AddEntry methods, may be cut to
 * size with Trim, and is handed on through MakeSnapshotRef. Entries hold offsets into two shared
 * byte pools, one for folded names and one for the original spelling where it differs. Folders
 * hold their parent and their own part of the path, so full paths are joined when asked for.
 * Queries are folded like the names, which lets matching be a plain text comparison.
 */
#include "documents/index/DocIndex.h"

#include "core/Basics.h"
#include "documents/index/MatchLevel.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace pelidor {

namespace {

// Exts lists lower-case extensions with their dot, parted by spaces; FamilyOfExt relies on that
// form.
struct TFamily {
    const char* Key;
    const char* Name;
    const char* Exts;
};

// The position in this table is the family number that DocTypeOf returns and that DocTypeKeys,
// DocTypeNames and DocTypeExts take, so the order must agree with the DocType constants. The last
// family has no extensions, as DocTypeOf falls back to it.
const std::array<TFamily, DocTypeCount> kFamilies{{
    {"excel", "Excel", ".xls .xlsx .xlsm .xlsb .xlt .xltx .xltm .csv .ods"},
    {"word", "Word", ".doc .docx .docm .dot .dotx .dotm .rtf .odt"},
    {"pdf", "PDF", ".pdf"},
    {"powerpoint", "PowerPoint", ".ppt .pptx .pptm .pps .ppsx .pot .potx .odp"},
    {"text", "Text", ".txt .md .log .ini .json .xml"},
    {"images", "Images", ".jpg .jpeg .png .gif .bmp .tif .tiff .heic .webp .svg"},
    {"email", "Email", ".msg .eml"},
    {"archives", "Archives", ".zip .7z .rar .arj .tar .gz .tgz .bz2 .tbz2 .xz .txz .zst .lzh .lha .cab .z .ace .wim"},
    {"video", "Video", ".mp4 .m4v .mkv .avi .mov .wmv .webm .mpg .mpeg .m2ts .mts .ts .vob .flv .3gp .ogv"},
    {"audio", "Audio", ".mp3 .wav .flac .m4a .aac .wma .ogg .opus .aif .aiff .mid .midi"},
    {"discs", "Disc images", ".iso .nrg .img .bin .cue .mdf .mds .ccd .dmg .vhd .vhdx .vmdk .vdi .qcow2"},
    {"other", "Other", ""},
}};

// Extension -> the first family whose list holds it as a whole word.
const QHash<QString, int>& FamilyOfExt()
{
    // Built on first use and kept. The test with contains is what lets the first family win, since
    // insert would replace an earlier value.
    static const QHash<QString, int> map = [] {
        QHash<QString, int> m;
        for (int f = 0; f < DocTypeOther; ++f)
            for (const QString& ext : QString::fromLatin1(kFamilies[size_t(f)].Exts).split(u' ', Qt::SkipEmptyParts))
                if (!m.contains(ext))
                    m.insert(ext, f);
        return m;
    }();
    return map;
}

// FoldChar of the ASCII characters.
const std::array<char, 128>& AsciiFold()
{
    // Filled from FoldChar itself, so the quick path for ASCII in AppendFolded gives the same
    // result as the general one. It relies on ASCII characters folding to ASCII, as one byte is
    // kept.
    static const std::array<char, 128> table = [] {
        std::array<char, 128> t{};
        for (int c = 0; c < 128; ++c)
            t[size_t(c)] = char(FoldChar(QChar(char16_t(c))).unicode());
        return t;
    }();
    return table;
}

bool ContainsPathMark(const QString& word)
{
    return word.contains(u'/') || word.contains(u'\\');
}

}  // namespace

// ---- snapshot --------------------------------------------------------------------

namespace {

// Appends behind what the target already holds and works for any target with size, resize and
// data. The target is first made large enough for the worst case, then cut to what was written.
template <class TOut>
void AppendFolded(std::string_view name, TOut& out)
{
    const std::array<char, 128>& fold = AsciiFold();
    // Written in place: a character never folds to more than one and a half times its
    // bytes (two-byte characters at most to three).
    const size_t at = out.size();
    // Ten bytes of name get 10 + 5 + 1 = 16 bytes of room. The extra byte makes up for the half
    // that the division drops on odd lengths.
    out.resize(at + name.size() + name.size() / 2 + 1);
    char* const start = out.data() + at;
    char* p = start;
    for (size_t i = 0; i < name.size();) {
        // Taken as unsigned, because a plain char may be negative above 0x7F and would then pass
        // the ASCII test and index before the table.
        const unsigned char b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            *p++ = fold[b];
            ++i;
            continue;
        }
        char32_t c;
        const size_t len = Utf8CharAt(name, i, c);
        if (len == 0) {
            *p++ = char(b);  // not UTF-8: kept as it is
            // Moves on by a single byte, so the loop makes progress on broken text and tries the
            // next byte afresh.
            ++i;
            continue;
        }
        if (len == 4) {
            std::memcpy(p, name.data() + i, 4);  // outside the fold map: kept as it is
            p += 4;
        } else if (c == 0xC6 || c == 0xE6) {
            *p++ = 'a';
            *p++ = 'e';
        } else if (c == 0xDF || c == 0x1E9E) {
            *p++ = 's';
            *p++ = 's';
        } else if (c == 0x152 || c == 0x153) {
            *p++ = 'o';
            *p++ = 'e';
        } else {
            // Here c fits one UTF-16 unit, as four-byte characters were dealt with above, and so
            // were the letters that become two. The result is written back as UTF-8: a folded
            // 0x3B1 becomes the bytes 0xCE 0xB1.
            const char16_t f = FoldChar(QChar(char16_t(c))).unicode();
            if (f < 0x80) {
                *p++ = char(f);
            } else if (f < 0x800) {
                *p++ = char(0xC0 | (f >> 6));
                *p++ = char(0x80 | (f & 0x3F));
            } else {
                *p++ = char(0xE0 | (f >> 12));
                *p++ = char(0x80 | ((f >> 6) & 0x3F));
                *p++ = char(0x80 | (f & 0x3F));
            }
        }
        i += len;
    }
    out.resize(at + size_t(p - start));
}

}  // namespace

void AppendFoldedName(std::string_view name, std::string& out)
{
    AppendFolded(name, out);
}

void AppendFoldedName(std::string_view name, TBytePool& out)
{
    AppendFolded(name, out);
}

QByteArray FoldName(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 8);
    AppendFoldedName(name, out);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString TDocSnapshot::Name(qint32 i) const
{
    return DecodeFileName(NameBytes(Entries[size_t(i)]));
}

QString TDocSnapshot::LowName(qint32 i) const
{
    return DecodeFileName(LowBytes(Entries[size_t(i)]));
}

QString TDocSnapshot::Path(qint32 i) const
{
    std::string path = DirBytes(Entries[size_t(i)].Dir);
    // A folder such as "/" already ends in a slash and gets no second one: "/" and "a.txt" give
    // "/a.txt", "/srv" gives "/srv/a.txt".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += NameBytes(Entries[size_t(i)]);
    return DecodeFileName(path);
}

// Climbs the parents from folder d to the top, then joins their parts in the opposite order. With
// the parts "/srv/data" and "x" the result is "/srv/data/x".
std::string TDocSnapshot::DirBytes(qint32 d) const
{
    std::vector<qint32> chain;
    chain.reserve(32);
    for (qint32 at = d; at >= 0; at = FDirParent[size_t(at)])
        chain.push_back(at);
    std::string out;
    out.reserve(FDirLength[size_t(d)]);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const qint32 at = *it;
        const size_t from = FDirAt[size_t(at)];
        // Parts lie in the pool in folder order without gaps, so a part ends where the next
        // folder's begins, and the last one ends with the pool.
        const size_t to = at + 1 < DirCount ? FDirAt[size_t(at) + 1] : FDirPool.size();
        if (!out.empty() && out.back() != '/')
            out += '/';
        out.append(FDirPool, from, to - from);
    }
    return out;
}

QString TDocSnapshot::Dir(qint32 d) const
{
    return DecodeFileName(DirBytes(d));
}

QStringList TDocSnapshot::DirList() const
{
    QStringList out;
    out.reserve(DirCount);
    for (qint32 d = 0; d < DirCount; ++d)
        out.append(Dir(d));
    return out;
}

const TFoldedDirs& TDocSnapshot::FoldedDirs() const
{
    return FFoldedDirs.Get(DirCount, [this] { return MakeFoldedDirs(); });
}

TFoldedDirs TDocSnapshot::MakeFoldedDirs() const
{
    // Folding goes character by character and "/" stays, so a folder's folded path is its
    // parent's followed by its own part folded.
    TFoldedDirs out;
    std::string path;
    // Going upwards by number is enough, because AddDirBytes picks a parent among folders already
    // added. The parent's folded path is therefore in out before a child needs it.
    for (qint32 d = 0; d < DirCount; ++d) {
        const qint32 parent = FDirParent[size_t(d)];
        path.clear();
        if (parent >= 0) {
            path = out[size_t(parent)];
            if (!path.empty() && path.back() != '/')
                path += '/';
        }
        const size_t from = FDirAt[size_t(d)];
        const size_t to = d + 1 < DirCount ? FDirAt[size_t(d) + 1] : FDirPool.size();
        AppendFoldedName(std::string_view(FDirPool).substr(from, to - from), path);
        out.Append(path);
    }
    return out;
}

const TEntrySummary& TDocSnapshot::Summary() const
{
    return FSummary.Get(Count, [this] { return MakeSummary(); });
}

TEntrySummary TDocSnapshot::MakeSummary() const
{
    TEntrySummary out;
    constexpr qint32 kBlock = TEntrySummary::kBlock;
    // The block count is rounded up, so a last block that is not full still gets a value. Starting
    // at minus infinity lets any ordinary time replace it.
    out.Newest.assign(size_t((Count + kBlock - 1) / kBlock), -std::numeric_limits<double>::infinity());
    out.LowAt.resize(size_t(Count) + 1);
    quint32* starts = out.LowAt.data();
    double* newest = out.Newest.data();
    // Where the name before ends, and whether every name so far starts there.
    quint32 end = Count > 0 ? Entries[0].LowAt : 0;
    bool follow = true;
    for (qint32 i = 0; i < Count; ++i) {
        const TDocEntry& e = Entries[size_t(i)];
        starts[i] = e.LowAt;
        // While this holds, a name's length follows from the starts alone: starts 0, 5, 9 and the
        // end 12 mean lengths 5, 4 and 3. The first entry passes by definition, as end began at
        // its own start.
        follow = follow && e.LowAt == end;
        end = e.LowAt + e.LowLen;
        if (e.Modified > newest[i / kBlock])
            newest[i / kBlock] = e.Modified;
        // A run is a stretch of neighbouring entries in one folder. Folders 4, 4, 7, 4 give the
        // starts 0, 2, 3 and the folders 4, 7, 4, so a folder may have several runs.
        if (out.RunDir.empty() || out.RunDir.back() != e.Dir) {
            out.RunStart.push_back(i);
            out.RunDir.push_back(e.Dir);
        }
    }
    // The extra element closes the last name; with no entries it is 0.
    starts[Count] = end;
    out.NamesFollow = follow;
    return out;
}

qint32 TDocSnapshot::FindDir(std::string_view path) const
{
    // Comparing lengths first avoids joining a path for folders that cannot match. The search is
    // linear, and the first of equal paths wins.
    for (qint32 d = 0; d < DirCount; ++d)
        if (FDirLength[size_t(d)] == path.size() && DirBytes(d) == path)
            return d;
    return -1;
}

qint32 TDocSnapshot::AddDir(const QString& path, qint32 root)
{
    const QByteArray bytes = EncodeFileName(path);
    return AddDirBytes(std::string_view(bytes.constData(), size_t(bytes.size())), root);
}

// Appends a folder on every call, without looking for an equal one, and returns its number. Only
// the part below the found parent is stored, so adding a folder soon after its parent or siblings
// saves room.
qint32 TDocSnapshot::AddDirBytes(std::string_view path, qint32 root)
{
    // The nearest of the last folder and the folders above it that holds the path.
    qint32 parent = -1;
    size_t rest = 0;
    int steps = 0;
    // Each folder above the last one has a path that is a beginning of FLastDirPath, so its length
    // is enough to compare it without joining. If 64 steps find nothing, the whole path is stored
    // without a parent, which takes more room but reads back the same.
    for (qint32 at = FLastDir; at >= 0 && steps < 64; at = FDirParent[size_t(at)], ++steps) {
        const size_t len = FDirLength[size_t(at)];
        if (len == 0 || path.size() <= len || path.compare(0, len, FLastDirPath, 0, len) != 0)
            continue;
        if (FLastDirPath[len - 1] == '/') {
            parent = at;
            rest = len;
            break;
        }
        // After "/srv/data" (9 bytes), "/srv/data/x" has a slash at 9 and keeps "x" from 10 on.
        // "/srv/data2" fails the slash test, and "/srv/data/" is too short to leave a part.
        if (path[len] == '/' && path.size() > len + 1) {
            parent = at;
            rest = len + 1;
            break;
        }
    }
    // The start must be noted before the part is appended. The four arrays each gain one element
    // here and have to stay equally long, as the folder number indexes them all.
    FDirAt.push_back(quint32(FDirPool.size()));
    FDirPool.append(path.substr(rest));
    FDirParent.push_back(parent);
    FDirLength.push_back(quint32(path.size()));
    DirRoot.push_back(root);
    FLastDirPath.assign(path);
    FLastDir = DirCount;
    return DirCount++;
}

namespace {
// A text cut to at most max bytes, never inside a UTF-8 character.
std::string_view CutUtf8(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t n = max;
    // text[n] is the first byte left out. If it continues a character, the cut moves back to that
    // character's start: "aé" has three bytes, and cut to two it becomes "a".
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// Whether the pool can take so many more bytes and still be addressed by 32 bits.
bool PoolHasRoom(const TBytePool& pool, size_t more)
{
    return pool.size() + more <= size_t(UINT32_MAX);
}
}  // namespace

bool TDocSnapshot::AddEntry(std::string_view name, qint32 dir, double modified, qint64 size)
{
    name = CutUtf8(name, kMaxNameBytes);
    // Checked before anything changes, so a refusal leaves the snapshot as it was. Twice the name
    // plus 8 covers the room AppendFolded takes for a while, which is more than the folded name
    // may need.
    if (!PoolHasRoom(LowPool, name.size() * 2 + 8) || !PoolHasRoom(NamePool, name.size()))
        return false;
    const size_t lowAt = LowPool.size();
    AppendFoldedName(name, LowPool);
    // Folding can lengthen a name, so the limit is applied again. Both lengths end up in 16-bit
    // fields.
    const std::string_view low = CutUtf8(LowPool.View().substr(lowAt), kMaxNameBytes);
    LowPool.resize(lowAt + low.size());
    // A name equal to its folded form is stored once, in LowPool. A NameLen of 0 marks this, so
    // code that reads names must then turn to the folded bytes.
    const bool same = low == name;
    const size_t nameAt = NamePool.size();
    if (!same)
        NamePool.append(name);
    AddRecord(lowAt, low.size(), nameAt, same ? 0 : name.size(), dir, modified, size);
    return true;
}

void TDocSnapshot::AddRecord(size_t lowAt, size_t lowLen, size_t nameAt, size_t nameLen, qint32 dir, double modified,
                             qint64 size)
{
    // Starts with room for 65536 entries and then doubles, which keeps copying rare while a large
    // list is read. Trim gives the surplus back.
    if (Entries.capacity() == Entries.size())
        Entries.reserve(std::max<size_t>(65536, Entries.size() * 2));
    TDocEntry e;
    e.Size = size;
    e.Modified = modified;
    e.LowAt = quint32(lowAt);
    e.NameAt = quint32(nameAt);
    e.Dir = dir;
    e.NameLen = quint16(nameLen);
    e.LowLen = quint16(lowLen);
    Entries.push_back(e);
    ++Count;
}

// Takes the folded form from the caller and does not check that it belongs to the name. As nothing
// is folded here, the room test can use exact sizes.
bool TDocSnapshot::AddEntryFolded(std::string_view name, std::string_view low, qint32 dir, double modified, qint64 size)
{
    name = CutUtf8(name, kMaxNameBytes);
    low = CutUtf8(low, kMaxNameBytes);
    const bool same = low == name;
    if (!PoolHasRoom(LowPool, low.size()) || !PoolHasRoom(NamePool, same ? 0 : name.size()))
        return false;
    const size_t lowAt = LowPool.size();
    LowPool.append(low);
    const size_t nameAt = NamePool.size();
    if (!same)
        NamePool.append(name);
    AddRecord(lowAt, low.size(), nameAt, same ? 0 : name.size(), dir, modified, size);
    return true;
}

// Adds up to max entries whose offsets refer to the given low and names texts, and puts them all
// in folder dir. Returns how many were added; a max of 0 or less adds none.
qint32 TDocSnapshot::AddEntries(const std::vector<TDocEntry>& entries, std::string_view low, std::string_view names,
                                qint32 dir, qint32 max)
{
    const size_t n = std::min(entries.size(), size_t(std::max(0, max)));
    if (n == 0)
        return 0;
    // When the texts do not fit as a whole, entries are added singly until the first that has no
    // room, so the result may be less than n.
    if (!PoolHasRoom(LowPool, low.size()) || !PoolHasRoom(NamePool, names.size())) {
        qint32 added = 0;
        for (size_t i = 0; i < n; ++i, ++added) {
            const TDocEntry& e = entries[i];
            const std::string_view lowName = low.substr(e.LowAt, e.LowLen);
            if (!AddEntryFolded(e.NameLen ? names.substr(e.NameAt, e.NameLen) : lowName, lowName, dir, e.Modified, e.Size))
                break;
        }
        return added;
    }
    const TDocEntry& last = entries[n - 1];
    const size_t lowBase = LowPool.size();
    const size_t nameBase = NamePool.size();
    // For a part of the entries, the texts are copied up to the end of the last one taken: with
    // LowAt 5 and LowLen 4 that is 9 bytes. This needs names laid out in entry order, and a useful
    // NameAt even where NameLen is 0, which AddRecord stores.
    LowPool.append(low.substr(0, n == entries.size() ? low.size() : size_t(last.LowAt) + last.LowLen));
    NamePool.append(names.substr(0, n == entries.size() ? names.size() : size_t(last.NameAt) + last.NameLen));
    // Reserving just the needed size would copy all entries again on nearly every call, so the
    // room at least doubles.
    if (Entries.capacity() < Entries.size() + n)
        Entries.reserve(std::max({size_t(65536), Entries.size() * 2, Entries.size() + n}));
    for (size_t i = 0; i < n; ++i) {
        TDocEntry e = entries[i];
        // Offsets move by what the pools held before: LowAt 40 behind 1000 bytes becomes 1040.
        e.LowAt += quint32(lowBase);
        e.NameAt += quint32(nameBase);
        e.Dir = dir;
        Entries.push_back(e);
    }
    Count += qint32(n);
    return qint32(n);
}

void TDocSnapshot::Trim()
{
    Entries.resize(size_t(Count));
    Entries.shrink_to_fit();
    LowPool.shrink_to_fit();
    NamePool.shrink_to_fit();
    DirRoot.shrink_to_fit();
    FDirPool.shrink_to_fit();
    FDirAt.shrink_to_fit();
    FDirParent.shrink_to_fit();
    FDirLength.shrink_to_fit();
}

// Counts capacity, not size, so the figure falls after Trim has released spare room. The data
// behind Summary and FoldedDirs is not included.
qint64 TDocSnapshot::MemoryBytes() const
{
    return qint64(Entries.capacity() * sizeof(TDocEntry) + LowPool.capacity() + NamePool.capacity() + FDirPool.capacity()
                  + (FDirAt.capacity() + FDirLength.capacity()) * sizeof(quint32)
                  + (FDirParent.capacity() + DirRoot.capacity()) * sizeof(qint32));
}

IDocSnapshot MakeSnapshotRef(std::unique_ptr<TDocSnapshot> snapshot)
{
    // Not for a snapshot whose count runs ahead of its entries (made up by hand).
    if (snapshot && snapshot->Entries.size() == size_t(snapshot->Count))
        snapshot->Summary();
    // The handle takes over the raw pointer. Summary was called above so that its data is made
    // before the snapshot is given out; it reads Count entries, hence the test that Count and the
    // entries agree.
    return IDocSnapshot(snapshot.release());
}

// ---- type families ---------------------------------------------------------------

QString DocTypeKeys(int family)
{
    // A number outside the table gives an empty text; DocTypeNames and DocTypeExts guard the same
    // way.
    return family >= 0 && family < DocTypeCount ? QString::fromLatin1(kFamilies[size_t(family)].Key) : QString();
}

QString DocTypeNames(int family)
{
    return family >= 0 && family < DocTypeCount ? QString::fromLatin1(kFamilies[size_t(family)].Name) : QString();
}

QString DocTypeExts(int family)
{
    return family >= 0 && family < DocTypeCount ? QString::fromLatin1(kFamilies[size_t(family)].Exts) : QString();
}

// Returns the text from the last dot on, with the dot and with A to Z in lower case: "Plan.TAR.GZ"
// gives ".gz", ".profile" gives the whole name, and a name without a dot gives nothing.
QString DocExtOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    QString ext = name.mid(dot).toString();
    for (QChar& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return ext;
}

int DocTypeOf(QStringView name)
{
    const QString ext = DocExtOf(name);
    if (ext.isEmpty())
        return DocTypeOther;
    return FamilyOfExt().value(ext, DocTypeOther);
}

bool IsTypeShown(QStringView name, const std::vector<bool>& hidden)
{
    const size_t family = size_t(DocTypeOf(name));
    // A family beyond the end of hidden counts as shown, so an empty vector hides nothing.
    return !(family < hidden.size() && hidden[family]);
}

bool HasWantedExt(QStringView name, const QStringList& extensions)
{
    if (extensions.isEmpty())
        return true;
    // The comparison is exact, so the list must hold extensions as DocExtOf writes them, in lower
    // case and with the dot.
    return extensions.contains(DocExtOf(name));
}

// ---- queries ---------------------------------------------------------------------

QStringList QueryWords(const QString& text)
{
    QString folded = FoldText(text.trimmed());
    folded.replace(u'\t', u' ');
    return folded.split(u' ', Qt::SkipEmptyParts);
}

// Both sides must already be folded, as contains minds letter case. An empty word list matches any
// text.
bool HasAllWords(QStringView text, const QStringList& words)
{
    for (const QString& w : words)
        if (!text.contains(w))
            return false;
    return true;
}

TSearchQuery ParseDocQuery(const QString& text)
{
    QString folded = FoldText(text);
    // Lets a path typed with backslashes match folder paths, which are joined with "/".
    folded.replace(u'\\', u'/');
    return ParseSearchQuery(folded, false);
}

// One word with a slash is enough, whether it is wanted or excluded, since such a word cannot be
// judged by the file name alone.
bool QueryHasPath(const TSearchQuery& query)
{
    for (const QString& w : query.Excludes)
        if (ContainsPathMark(w))
            return true;
    for (const QStringList& group : query.Includes)
        for (const QString& w : group)
            if (ContainsPathMark(w))
                return true;
    return false;
}

int DocMatchLevel(QStringView lowName, QStringView folder, const TSearchQuery& query, bool withFolder)
{
    QString full;
    bool haveFull = false;
    // The joined path is made when MatchLevelOf first asks for it and kept for the rest of the
    // call, so matches settled without it cost no joining. The view points into the local full and
    // must not outlive this call.
    const auto fullPath = [&]() -> QStringView {
        if (!haveFull) {
            full = folder.isEmpty() ? lowName.toString()
                                    : (folder.endsWith(u'/') ? folder.toString() : folder.toString() + u'/') + lowName.toString();
            haveFull = true;
        }
        return full;
    };
    return MatchLevelOf(
        lowName, folder, withFolder, query.Includes, query.Excludes,
        [](QStringView text, const QString& w) { return text.contains(w); },
        [](const QString& w) { return ContainsPathMark(w); }, fullPath);
}

// Units change at 1024, 1048576 and 1073741824 bytes, and a negative size gives an empty text.
// Rounding comes after the choice of unit, so 1048575 bytes read "1024 KB".
QString DocSizeText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    QLocale locale;
    // Without this, sizes just below 1 GB could show a group separator, as in "1,024.0 MB".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes < 1073741824)
        return locale.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

}  // namespace pelidor
