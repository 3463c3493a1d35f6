/*
 * Decides whether typed text names a path, lists such a path from the disk, and merges, sorts and
 * titles hit lists. A listing first settles whether it has a file, a folder or a folder followed
 * by words, then takes entries one by one from the reader that Reader() hands out, filters them
 * and sorts what is left. The sort functions look up one table, SortKeys(), and rely on the
 * positions of its rows. The replaceable folder reader is the only state held here that changes
 * between calls.
 */
#include "documents/page/DocsPathRules.h"

#include "core/Basics.h"
#include "core/DocPlaces.h"
#include "documents/index/DocIndex.h"
#include "documents/page/DocsPageRules.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelidor {

// ---- paths --------------------------------------------------------------------------------

QString NormalFolderPath(const QString& path)
{
    // The trim has to come first, since a blank after the slash would hide it: "/a/ " gives "/a".
    QString result = TrimTextRight(path);
    if (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

QString TypedPathOf(const QString& typed, const TDocSnapshot* snapshot)
{
    const QChar quote = QLatin1Char('"');
    QString text = TrimText(typed);
    // Exactly two quotes, one at each end, mean the whole text is quoted. With more quotes, as in
    // "/a b" "c", the next branch cuts at the second quote and gives /a b "c".
    if (text.size() > 1 && text.startsWith(quote) && text.endsWith(quote) && text.count(quote) == 2) {
        text = TrimText(QStringView(text).mid(1, text.size() - 2));
    } else if (text.size() > 1 && text.startsWith(quote) && text.indexOf(quote, 1) > 0) {
        const qsizetype close = text.indexOf(quote, 1);
        text = TrimText(QStringView(text).mid(1, close - 1)) + QLatin1Char(' ') + TrimText(QStringView(text).mid(close + 1));
    }
    // "file:///x" is the path "/x" here.
    if (text.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        text = QUrl::fromPercentEncoding(text.mid(7).toUtf8());
    static const QString crumb = QStringLiteral("\u00BB");
    if (!text.contains(crumb))
        return text.startsWith(QLatin1Char('/')) ? text : QString();
    if (!snapshot)
        return {};
    const QStringList parts = text.split(crumb);
    const QString first = TrimText(parts.first());
    // The first document folder with a path and a matching name wins. With a folder Work at
    // /d/Work, "Work » a » » b" becomes /d/Work/a/b, as empty parts are passed over.
    for (const TFoundRoot& root : snapshot->Roots) {
        if (root.Path.isEmpty() || !SameTextAscii(root.Name, first))
            continue;
        QString path = root.Path;
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString part = TrimText(parts[i]);
            if (!part.isEmpty())
                path += QLatin1Char('/') + part;
        }
        return path.isEmpty() ? QStringLiteral("/") : path;
    }
    return {};
}

// Id and rel are written even when the answer is false. Rel must not be the same string as path,
// because path is read again after rel has been set.
bool SplitByBases(const QString& path, const QList<TPathBase>& bases, QString& id, QString& rel)
{
    id.clear();
    rel = path;
    qsizetype longest = -1;
    for (const TPathBase& base : bases) {
        QString below;
        // A base must be strictly longer than the best so far, so of two equal paths the first
        // keeps its id. For /d/w/a.txt with bases /d and /d/w, the second wins in either order.
        if (base.Path.isEmpty() || base.Path.size() <= longest || !RelPathUnder(path, base.Path, below) ||
            below.isEmpty())
            continue;
        longest = base.Path.size();
        id = base.Id;
        rel = below;
    }
    return longest >= 0;
}

QString WebLocationText(const QString& url)
{
    // The cut comes before the decoding, so an encoded slash in the last part cannot move it.
    // Without a slash lastIndexOf gives -1, and left() would return the whole string for that; the
    // 0 gives an empty line instead.
    QString text = QUrl::fromPercentEncoding(url.left(std::max<qsizetype>(0, url.lastIndexOf(QLatin1Char('/')))).toUtf8());
    text.remove(QStringLiteral("https://"));
    text.remove(QStringLiteral("http://"));
    return text.replace(QLatin1Char('/'), kCrumbSeparator);
}

QString RootLocationText(const QString& rootName, const QString& relPath)
{
    const qsizetype slash = relPath.lastIndexOf(QLatin1Char('/'));
    // No slash, or only a leading one, means the file lies directly in the root folder. Otherwise
    // "a/b/c.txt" in Work gives the name followed by a and b.
    if (slash <= 0)
        return rootName;
    return rootName + kCrumbSeparator + relPath.left(slash).replace(QLatin1Char('/'), kCrumbSeparator);
}

// ---- hit lists ----------------------------------------------------------------------------

QList<TDocHit> JoinHitLists(const QList<TDocHit>& first, const QList<TDocHit>& second)
{
    QList<TDocHit> joined;
    joined.reserve(first.size() + second.size());
    QSet<QString> seen;
    for (const QList<TDocHit>* list : {&first, &second})
        for (const TDocHit& hit : *list)
            if (!seen.contains(hit.Path)) {
                seen.insert(hit.Path);
                joined << hit;
            }
    return joined;
}

QList<TDocHit> MergeEarlyHits(const QList<TDocHit>& early, const QList<TDocHit>& found,
                              const std::function<bool(const QString& path)>& checked, qint32 max, qint32& split)
{
    QHash<QString, qsizetype> foundAt;
    for (qsizetype i = 0; i < found.size(); ++i)
        foundAt.insert(found[i].Path, i);
    QList<TDocHit> list;
    QSet<QString> seen;
    for (const TDocHit& hit : early) {
        // The limit holds for early hits too. With max 3, early hits a and b and found hits b, c
        // and d, the result is a, b, c and split is 2.
        if (list.size() >= max)
            break;  // more descriptions and recent files than the list may show
        if (seen.contains(hit.Path))
            continue;
        seen.insert(hit.Path);
        const auto at = foundAt.constFind(hit.Path);
        // Checked is asked only about files the index found too. A yes keeps the early hit's own
        // time and size; a no copies the index's hit, with the early hit's path and name put back
        // on it.
        if (at == foundAt.constEnd() || checked(hit.Path)) {
            list << hit;
            continue;
        }
        TDocHit taken = found[*at];
        taken.Path = hit.Path;
        taken.Name = hit.Name;
        list << taken;
    }
    split = qint32(list.size());
    for (const TDocHit& hit : found) {
        if (list.size() >= max)
            break;
        if (!seen.contains(hit.Path)) {
            seen.insert(hit.Path);
            list << hit;
        }
    }
    return list;
}

// ---- sorting --------------------------------------------------------------------------------

const QList<TSortKey>& SortKeys()
{
    // The positions matter: SortHitList compares times for index 2 and sizes for index 3, and
    // index 0 is treated as no sorting at all. A row moved or inserted needs those numbers changed
    // too.
    static const QList<TSortKey> keys = {
        {QStringLiteral("best"), QStringLiteral("Best match"),
         QStringLiteral("Best matches first: every word in the name, then the newest"), false},
        {QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("By name, A to Z (click again: Z to A)"), false},
        {QStringLiteral("date"), QStringLiteral("Date"),
         QStringLiteral("By the time the file was last changed (click again: the other way)"), true},
        {QStringLiteral("size"), QStringLiteral("Size"), QStringLiteral("By size (click again: the other way)"), true},
    };
    return keys;
}

int SortKeyIndex(const QString& sortBy)
{
    for (int i = 0; i < SortKeys().size(); ++i)
        if (SameTextAscii(SortKeys()[i].Key, sortBy))
            return i;
    return -1;
}

QList<TDocHit> SortHitList(const QList<TDocHit>& hits, const QString& sortBy, bool desc)
{
    QList<TDocHit> sorted = hits;
    const int key = SortKeyIndex(sortBy);
    if (key <= 0)
        return sorted;
    const auto compare = [key](const TDocHit& a, const TDocHit& b) {
        if (key == 2 && a.Modified != b.Modified)
            return a.Modified < b.Modified ? -1 : 1;
        if (key == 3 && a.Size != b.Size)
            return a.Size < b.Size ? -1 : 1;
        return CompareTextAscii(a.Name, b.Name);
    };
    // Descending swaps the arguments instead of negating the result, since std::sort needs equal
    // items to compare false both ways. The swap also turns round the names of items with equal
    // times or sizes, so they run Z to A.
    std::sort(sorted.begin(), sorted.end(),
              [&](const TDocHit& a, const TDocHit& b) { return desc ? compare(b, a) < 0 : compare(a, b) < 0; });
    return sorted;
}

// The index must be 0 to 3, as it is not checked here. The first button never gets an arrow,
// because "best" has no direction.
QString SortButtonCaption(int index, const QString& sortBy, bool desc)
{
    const QString caption = SortKeys()[index].Caption;
    if (index > 0 && SortKeyIndex(sortBy) == index)
        return caption + (desc ? QStringLiteral(" \u2193") : QStringLiteral(" \u2191"));
    return caption;
}

bool SortButtonPressed(int index, const QString& sortBy)
{
    const int key = SortKeyIndex(sortBy);
    return key == index || (index == 0 && key < 0);
}

bool SortButtonClick(int index, QString& sortBy, bool& desc)
{
    if (index < 0 || index >= SortKeys().size())
        return false;
    // A new key starts in its own first direction: from "name", a click on Date gives "date"
    // descending, and a second click turns it ascending. The first button always lands here, so
    // desc goes back to false however often it is clicked.
    if (index == 0 || SortKeyIndex(sortBy) != index) {
        sortBy = SortKeys()[index].Key;
        desc = SortKeys()[index].FirstDesc;
    } else {
        desc = !desc;
    }
    return true;
}

// ---- titles -----------------------------------------------------------------------------------

QString FirstOfNote(qint32 shown, qint64 found)
{
    if (shown >= found)
        return {};
    return QStringLiteral(" (first %1 of %2)").arg(shown).arg(QLocale().toString(found));
}

QString SearchTitle(const QString& given, const QString& query, const QString& rootName, const QString& collName)
{
    if (!given.isEmpty())
        return given;
    if (query.isEmpty())
        return QStringLiteral("Recently changed in ") + rootName;
    const QString quoted = QLatin1Char('"') + query + QLatin1Char('"');
    if (!rootName.isEmpty())
        return QStringLiteral("Matches for ") + quoted + QStringLiteral(" in ") + rootName;
    if (collName.isEmpty())
        return QStringLiteral("Matches for ") + quoted;
    return QStringLiteral("Matches for ") + quoted + QStringLiteral(" in all folders (clear the box to see ") +
           collName + QStringLiteral(" again)");
}

QString FolderListTitle(const QString& folder, const QString& words, qint32 shown, qint64 found)
{
    QString title = QStringLiteral("Files in ") + folder;
    if (!words.isEmpty())
        title += QStringLiteral(" with \"") + words + QLatin1Char('"');
    // A cut list says how many are shown, a full one just gives its count, and an empty one gets
    // neither.
    if (shown < found)
        title += FirstOfNote(shown, found);
    else if (found > 0)
        title += QStringLiteral(" (%1)").arg(QLocale().toString(found));
    return title;
}

// ---- listing a typed path ---------------------------------------------------------------------

namespace {

std::mutex gReaderLock;
TFolderReader gReader;

double EntryDays(const struct stat& st)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    return DaysFromDateTime(at.toLocalTime());
}

void ReadDisk(const QString& folder, const std::function<bool(const TFolderEntry&)>& take)
{
    const int fd = ::open(EncodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success dir owns fd and closedir() closes both; only when this fails must fd be closed by
    // hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* d = ::readdir(dir)) {
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        TFolderEntry entry;
        entry.Name = DecodeFileName(name);
        struct stat st {};
        // Flag 0 follows links, so a link to a folder counts as a folder. When the call fails, as
        // for a link whose target is gone, the time and size keep their "not read" values and the
        // kind comes from the directory entry.
        if (::fstatat(fd, name, &st, 0) == 0) {
            entry.Folder = S_ISDIR(st.st_mode);
            entry.Modified = EntryDays(st);
            entry.Size = qint64(st.st_size);
        } else {
            entry.Folder = d->d_type == DT_DIR;
        }
        if (!take(entry))
            break;
    }
    ::closedir(dir);
}

TFolderReader Reader()
{
    // Hands out a copy, so the lock is not held while a folder is read, and a listing under way
    // keeps its reader when another is set.
    std::lock_guard lock(gReaderLock);
    return gReader ? gReader : TFolderReader(ReadDisk);
}

QString JoinPath(const QString& folder, const QString& name)
{
    return JoinSub(folder, name);
}

}  // namespace

namespace testing {
void SetFolderReader(TFolderReader reader)
{
    std::lock_guard lock(gReaderLock);
    gReader = std::move(reader);
}
}  // namespace testing

TFolderListing ListTypedPath(const QString& typed, const std::vector<bool>& hidden)
{
    TFolderListing out;
    QString path = NormalFolderPath(typed);
    const TPathFacts info = PathFacts(path);
    if (info.Exists && !info.IsFolder) {
        out.Kind = TListingKind::File;
        out.Path = path;
        TDocHit hit;
        hit.Path = path;
        hit.Name = QFileInfo(path).fileName();
        struct stat st {};
        if (::stat(EncodeFileName(path).constData(), &st) == 0) {
            hit.Modified = EntryDays(st);
            hit.Size = qint64(st.st_size);
        }
        out.Files << hit;
        return out;
    }
    QString words;
    if (!info.IsFolder) {
        bool split = false;
        // Tries each blank from the right, so the longest folder wins: for "/d/my docs tax 2020"
        // it tests /d/my docs tax, then /d/my docs, and leaves "tax 2020" as words. The folder
        // must have at least three characters, such as /ab.
        for (qsizetype i = path.size() - 1; i >= 3 && !split; --i) {
            if (path[i] != QLatin1Char(' '))
                continue;
            const QString left = NormalFolderPath(path.left(i));
            if (left.size() > 2 && IsFolderPath(left)) {
                // The words must be taken before path is shortened, since they are cut from it.
                words = TrimText(QStringView(path).mid(i + 1));
                path = left;
                split = true;
            }
        }
        if (!split) {
            out.Path = path;
            return out;
        }
    }
    out.Kind = TListingKind::Folder;
    out.Path = path;
    out.Words = words;
    if (path != QLatin1String("/")) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        out.Parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    const TSearchQuery query = ParseDocQuery(words);
    const bool filter = !words.isEmpty();
    QList<TScoredHit> files;
    QStringList folders;
    // The answer true means go on reading, so entries passed over return true as well.
    Reader()(path, [&](const TFolderEntry& entry) {
        if (entry.Name.startsWith(QLatin1Char('.')))
            return true;
        if (entry.Folder) {
            // Past the limit folders are dropped but reading goes on, as files may still follow.
            if (folders.size() < kListFoldersMost && (!filter || DocMatchLevel(FoldText(entry.Name), {}, query, false) >= 1))
                folders << entry.Name;
            return true;
        }
        if (!IsTypeShown(entry.Name, hidden))
            return true;
        int score = 1;
        if (filter) {
            score = DocMatchLevel(FoldText(entry.Name), {}, query, false);
            if (score < 1)
                return true;
        }
        TScoredHit hit;
        hit.Hit.Path = JoinPath(path, entry.Name);
        hit.Hit.Name = entry.Name;
        hit.Hit.Modified = entry.Modified;
        hit.Hit.Size = entry.Size;
        hit.Score = score;
        files << hit;
        // Stops the read once the limit is reached. The files kept are the first ones in the
        // reader's order, and sorting comes only afterwards.
        return files.size() < kListFilesMost;
    });
    std::sort(files.begin(), files.end(), [](const TScoredHit& a, const TScoredHit& b) {
        if (a.Score != b.Score)
            return a.Score > b.Score;
        return CompareTextAscii(a.Hit.Name, b.Hit.Name) < 0;
    });
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
    out.Files.reserve(files.size());
    for (const TScoredHit& hit : files)
        out.Files << hit.Hit;
    for (const QString& name : folders)
        out.Folders << JoinPath(path, name);
    return out;
}

}  // namespace pelidor
