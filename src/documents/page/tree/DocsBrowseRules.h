#pragma once
// The rules of browsing any folder or file from the Documents page, without widgets: the
// Browse menu, the folder a dialog starts in, the browse base that a browse into one of
// its sub-folders keeps, the filter words a pick in the folder tree keeps, and the
// sentences that explain a browsed folder or a picked file.
//
// A browsed folder is shown by writing its path into the search box (the folder listing
// reads it from there), so the search box's words after the path are the filter. Paths are
// compared exactly; a folder "inside the document folders" is one that a reference could
// be made for without a linked folder.

#include <QString>
#include <QStringList>

namespace pelidor {

enum class TBrowseDo { BrowseFolder, PickFile, HideTree, ShowTree };
struct TBrowseMenuEntry {
    QString Caption;
    TBrowseDo Do;
};
QList<TBrowseMenuEntry> BrowseMenu(bool treeVisible);

// The folder a dialog starts in: the path (a file's folder), else the fallback, else the
// last browsed folder; empty when none of them is an existing folder.
QString BrowseStartFolderOf(const QString& path, const QString& fallback, const QString& lastBrowse);

// The browse base after showing folder: the folder for a new base or when there is none
// yet; kept while folder is it or lies below it.
QString NextBrowseBase(const QString& base, const QString& folder, bool newBase);

// The search box's text for a browse: the path, and for a folder one blank and the words.
QString BrowseSearchText(const QString& path, bool isFile, const QString& words);

// The filter words a pick in the folder tree keeps from the trimmed search text: the words
// after the shown folder's path, else the whole text when it is no path; words with "/" or
// "\" are dropped.
QString TreePickWords(const QString& text, const QString& shownFolder, bool textIsPath);

// The explanation of a browsed folder.
QString BrowseExplanation(bool inDocuments, bool markFolders, const QString& folder);
// The status line after a file was picked: marker says the folder gets a marker file.
QString PickedFileText(const QString& fileName, bool marker, const QString& folder);

// The index of the document folder path already is, or -1 (both normalised, exactly).
qint32 SamePlaceIndex(const QString& path, const QStringList& rootPaths);
inline QString AlreadyInPlacesText(const QString& path)
{
    return QStringLiteral("Documents: ") + path + QStringLiteral(" is in Places already.");
}
inline const QString kStillLoadingText = QStringLiteral("Documents: the settings are still loading. Try again in a moment.");

}  // namespace pelidor
