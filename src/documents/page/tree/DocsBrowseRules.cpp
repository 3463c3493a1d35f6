/*
 * Decides what browsing from the Documents page offers, where it starts and what text it shows, as
 * free functions that keep no state between calls. Only the choice of a dialog's start folder
 * looks at the disk; the rest works on the strings and flags passed in. BrowseSearchText and
 * TreePickWords belong together: one writes path, blank and words into a single text, the other
 * takes the words out again, so a change to that form must be made in both.
 */
#include "documents/page/tree/DocsBrowseRules.h"

#include "core/DocPlaces.h"
#include "documents/page/DocsPathRules.h"

#include <QFileInfo>

namespace pelidor {

namespace {

bool IsDir(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Shared by both explanations, so that they name the same file.
const QString kMarkerName = QStringLiteral(".pelidor-folder.json");

}  // namespace

QList<TBrowseMenuEntry> BrowseMenu(bool treeVisible)
{
    return {{QStringLiteral("Browse a folder..."), TBrowseDo::BrowseFolder},
            {QStringLiteral("Pick a file..."), TBrowseDo::PickFile},
            treeVisible ? TBrowseMenuEntry{QStringLiteral("Hide the folder tree"), TBrowseDo::HideTree}
                        : TBrowseMenuEntry{QStringLiteral("Show the folder tree"), TBrowseDo::ShowTree}};
}

// Each candidate is tested on the disk in turn. A path that no longer exists is not shortened to
// its parent; the fallback is tried next.
QString BrowseStartFolderOf(const QString& path, const QString& fallback, const QString& lastBrowse)
{
    QString start = path;
    const QFileInfo info(start);
    if (!start.isEmpty() && info.isFile())
        start = info.path();
    if (!IsDir(start))
        start = fallback;
    if (!IsDir(start))
        start = lastBrowse;
    return IsDir(start) ? start : QString();
}

// With base "D:/docs", going to "D:/docs/tax" keeps the base, while "D:/other" becomes the new
// one. Only whether the folder lies under the base counts; the relative path is thrown away.
QString NextBrowseBase(const QString& base, const QString& folder, bool newBase)
{
    if (newBase || base.isEmpty())
        return folder;
    QString rel;
    return RelPathUnder(folder, base, rel) ? base : folder;
}

// For a file the words are left out even when there are some, because the text is then the file's
// path alone.
QString BrowseSearchText(const QString& path, bool isFile, const QString& words)
{
    return words.isEmpty() || isFile ? path : path + QLatin1Char(' ') + words;
}

QString TreePickWords(const QString& text, const QString& shownFolder, bool textIsPath)
{
    QString words;
    // The blank right after the folder is required so that "D:/docs2 tax" is not taken for
    // "D:/docs" plus words. The length test comes first and keeps the at() call inside the text.
    if (!shownFolder.isEmpty() && text.size() > shownFolder.size() && text.startsWith(shownFolder) &&
        text.at(shownFolder.size()) == QLatin1Char(' '))
        words = text.mid(shownFolder.size()).trimmed();
    else if (!text.isEmpty() && !textIsPath)
        words = text;
    // Splitting also folds repeated blanks into one. With "D:/docs" shown, "D:/docs tax  a/b 2020"
    // gives "tax 2020"; a word with a slash would read as part of a path once it is written behind
    // the next folder.
    QStringList kept;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!word.contains(QLatin1Char('/')) && !word.contains(QLatin1Char('\\')))
            kept << word;
    return kept.join(QLatin1Char(' '));
}

// The marker sentence appears only for folders outside the Documents folders; for one inside,
// markFolders has no effect.
QString BrowseExplanation(bool inDocuments, bool markFolders, const QString& folder)
{
    if (inDocuments)
        return QStringLiteral("This folder is in your Documents folders. Click a sub-folder to go in, type after the "
                              "path to filter, Back to go back.");
    QString text = QStringLiteral(
        "This folder is not one of your Documents folders: its files are read from the disk, it is not added. Star a "
        "file or put it in a collection and Pelidorion remembers it, so your other computers find it too.");
    if (markFolders)
        text += QStringLiteral(" The first time, Pelidorion puts a small hidden file ") + kMarkerName +
                QStringLiteral(" in ") + folder +
                QStringLiteral(" to find the folder (not on CDs/DVDs or read-only places; Settings > Documents can "
                               "turn this off).");
    return text;
}

QString PickedFileText(const QString& fileName, bool marker, const QString& folder)
{
    QString text = QStringLiteral("Picked ") + fileName +
                   QStringLiteral(". Choose what to do with it: open it, add it to favorites or a collection, or copy "
                                  "it as a link for a checklist step. Pelidorion keeps it so your other computers "
                                  "find it too.");
    if (marker)
        text += QStringLiteral(" The first time, it puts a small hidden file ") + kMarkerName + QStringLiteral(" in ") +
                folder + QStringLiteral(" to find the folder (not on CDs/DVDs or read-only places).");
    return text;
}

// Empty entries are skipped but still counted, so the result indexes the caller's own list. If two
// entries normalise to the same folder, the first one wins.
qint32 SamePlaceIndex(const QString& path, const QStringList& rootPaths)
{
    const QString normal = NormalFolderPath(path);
    for (qint32 i = 0; i < rootPaths.size(); ++i)
        if (!rootPaths[i].isEmpty() && NormalFolderPath(rootPaths[i]) == normal)
            return i;
    return -1;
}

}  // namespace pelidor
