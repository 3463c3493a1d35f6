#include "documents/index/DocIndex.h"

#include "core/Basics.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>

namespace pelidor {

namespace {

struct TFamily {
    const char* Key;
    const char* Name;
    const char* Exts;
};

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

bool AppendFoldedName(std::string_view utf8, std::string& out)
{
    const std::array<char, 128>& fold = AsciiFold();
    const size_t start = out.size();
    const size_t n = utf8.size();
    const auto put = [&](char32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    };
    const auto cont = [&](size_t at) { return at < n && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += fold[b];
            ++i;
            continue;
        }
        char32_t c;
        size_t len;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            c = b & 0x07;
        } else {
            out.resize(start);
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            if (!cont(i + k)) {
                out.resize(start);
                return false;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            out.resize(start);
            return false;
        }
        if (len == 4) {
            out.append(utf8.data() + i, 4);  // outside the fold map: kept as it is
        } else if (c == 0xC6 || c == 0xE6) {
            out += "ae";
        } else if (c == 0xDF || c == 0x1E9E) {
            out += "ss";
        } else if (c == 0x152 || c == 0x153) {
            out += "oe";
        } else {
            put(FoldChar(QChar(char16_t(c))).unicode());
        }
        i += len;
    }
    return true;
}

QByteArray FoldName(std::string_view utf8Name)
{
    std::string out;
    out.reserve(utf8Name.size() + 8);
    if (AppendFoldedName(utf8Name, out))
        return QByteArray(out.data(), qsizetype(out.size()));
    return FoldText(QString::fromUtf8(utf8Name.data(), qsizetype(utf8Name.size()))).toUtf8();
}

QString TDocSnapshot::Name(qint32 i) const
{
    const std::string_view v = NameBytes(Entries[size_t(i)]);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QString TDocSnapshot::LowName(qint32 i) const
{
    const std::string_view v = LowBytes(Entries[size_t(i)]);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QString TDocSnapshot::Path(qint32 i) const
{
    const QString& dir = Dirs[Entries[size_t(i)].Dir];
    return dir.endsWith(u'/') ? dir + Name(i) : dir + u'/' + Name(i);
}

qint32 TDocSnapshot::AddDir(const QString& path, qint32 root)
{
    Dirs.append(path);
    const bool upper = std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (!upper) {
        DirsLow.append(path);  // shares the text
    } else {
        QString low = path;
        for (QChar& c : low)
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + 32));
        DirsLow.append(low);
    }
    DirRoot.push_back(root);
    return DirCount++;
}

namespace {
// A UTF-8 text cut to at most max bytes, never inside a character.
std::string_view CutUtf8(std::string_view text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}
}  // namespace

void TDocSnapshot::AddEntry(std::string_view utf8Name, qint32 dir, double modified, qint64 size)
{
    utf8Name = CutUtf8(utf8Name, kMaxNameBytes);
    const size_t at = NamePool.size();
    NamePool.append(utf8Name);
    if (!AppendFoldedName(utf8Name, NamePool)) {
        NamePool.resize(at);
        const QByteArray low = FoldName(utf8Name);
        AddEntryFolded(utf8Name, std::string_view(low.constData(), size_t(low.size())), dir, modified, size);
        return;
    }
    const size_t lowLen = NamePool.size() - at - utf8Name.size();
    if (lowLen > size_t(kMaxNameBytes)) {
        NamePool.resize(at);
        const QByteArray low = FoldName(utf8Name);
        AddEntryFolded(utf8Name, std::string_view(low.constData(), size_t(low.size())), dir, modified, size);
        return;
    }
    AddRecord(at, quint16(utf8Name.size()), quint16(lowLen), dir, modified, size);
}

void TDocSnapshot::AddRecord(size_t at, quint16 nameLen, quint16 lowLen, qint32 dir, double modified, qint64 size)
{
    if (Entries.capacity() == Entries.size())
        Entries.reserve(std::max<size_t>(65536, Entries.size() * 2));
    TDocEntry e;
    e.Size = size;
    e.Modified = modified;
    e.NameAt = quint64(at);
    e.Dir = dir;
    e.NameLen = nameLen;
    e.LowLen = lowLen;
    Entries.push_back(e);
    ++Count;
}

void TDocSnapshot::AddEntryFolded(std::string_view utf8Name, std::string_view utf8Low, qint32 dir, double modified, qint64 size)
{
    utf8Name = CutUtf8(utf8Name, kMaxNameBytes);
    utf8Low = CutUtf8(utf8Low, kMaxNameBytes);
    const size_t at = NamePool.size();
    NamePool.append(utf8Name);
    NamePool.append(utf8Low);
    AddRecord(at, quint16(utf8Name.size()), quint16(utf8Low.size()), dir, modified, size);
}

void TDocSnapshot::Trim()
{
    Entries.resize(size_t(Count));
    Entries.shrink_to_fit();
    NamePool.shrink_to_fit();
    DirRoot.shrink_to_fit();
    Dirs.squeeze();
    DirsLow.squeeze();
}

IDocSnapshot MakeSnapshotRef(std::unique_ptr<TDocSnapshot> snapshot)
{
    return IDocSnapshot(snapshot.release());
}

// ---- type families ---------------------------------------------------------------

QString DocTypeKeys(int family)
{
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
    return !(family < hidden.size() && hidden[family]);
}

bool HasWantedExt(QStringView name, const QStringList& extensions)
{
    if (extensions.isEmpty())
        return true;
    return extensions.contains(DocExtOf(name));
}

// ---- queries ---------------------------------------------------------------------

QStringList QueryWords(const QString& text)
{
    QString folded = FoldText(text.trimmed());
    folded.replace(u'\t', u' ');
    return folded.split(u' ', Qt::SkipEmptyParts);
}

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
    folded.replace(u'\\', u'/');
    return ParseSearchQuery(folded, false);
}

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
    const auto fullPath = [&]() -> QStringView {
        if (!haveFull) {
            full = folder.isEmpty() ? lowName.toString()
                                    : (folder.endsWith(u'/') ? folder.toString() : folder.toString() + u'/') + lowName.toString();
            haveFull = true;
        }
        return full;
    };
    for (const QString& w : query.Excludes) {
        if (lowName.contains(w) || (withFolder && folder.contains(w)) || (ContainsPathMark(w) && fullPath().contains(w)))
            return 0;
    }
    if (query.Includes.isEmpty())
        return 1;
    int result = 0;
    for (const QStringList& group : query.Includes) {
        bool nameOnly = true;
        bool groupOk = true;
        for (const QString& w : group) {
            if (ContainsPathMark(w) && fullPath().contains(w)) {
                nameOnly = false;
            } else if (lowName.contains(w)) {
            } else {
                nameOnly = false;
                if (!(withFolder && folder.contains(w))) {
                    groupOk = false;
                    break;
                }
            }
        }
        if (groupOk && nameOnly)
            return 2;
        if (groupOk)
            result = 1;
    }
    return result;
}

QString DocSizeText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (bytes < 1073741824)
        return locale.toString(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

}  // namespace pelidor
