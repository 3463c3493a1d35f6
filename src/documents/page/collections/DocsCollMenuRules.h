#pragma once
// The rules of the collection menus of the Documents page and of its ask bar, as plain data
// beside the widget (DocsCollMenus.cpp and DocsAskBar.cpp draw them).
//
// A collection's menu is a list of entries, each a caption and what it does; the page maps
// each kind to its action and puts the folding entries where the list says. The menu keeps
// only ids and names from the moment it was built: every entry that acts later finds its
// collection again by id and does nothing when it is gone or locked meanwhile.
//
// The move entries name a sibling by its position among the collection's siblings, so the
// page can find both again by id when the entry is picked.

#include <QList>
#include <QString>

namespace pelidor {

// ---- the ask bar ------------------------------------------------------------------------------

// The answer of the ask bar: the memo's text without blank edge lines (inner blank lines and
// blanks inside lines kept), the one-line box's text trimmed.
QString AskAnswer(const QString& text, bool lines);
// Whether the answer may be confirmed: not empty, or empty answers allowed.
bool AskAcceptable(const QString& answer, bool emptyOk);

// ---- the collection menu ----------------------------------------------------------------------

enum class TCollDo {
    Heading,        // no action
    CopyToMine,
    AddFolder,
    AddWebLink,
    NewChecklist,
    NewInside,
    Rename,
    Colour,
    MakeReadOnly,   // a shared collection that everybody may edit
    LetAllEdit,     // a shared collection that is read only for others
    StopSharing,
    ShareReadOnly,  // not shared yet
    ShareEditable,
    Move,           // before or after a sibling
    Delete,
    Folding,        // where the folding entries go
};

struct TCollMenuEntry {
    QString Caption;
    TCollDo Do = TCollDo::Heading;
    qint32 Sibling = -1;  // Move: the position of the other sibling
    bool After = false;   // Move: after it, else before it
};

// What the collection menu is built from.
struct TCollMenuFacts {
    QString Name;
    QString Owner;             // empty for an own collection
    bool Locked = false;       // a colleague's that only its owner may change
    bool Top = true;           // no parent
    bool Sharing = false;      // sharing is available now
    bool Shared = false;
    bool ShareEdit = false;
    bool SharedAbove = false;  // an own collection above it is shared
    qint32 Position = -1;      // among its siblings; -1 when not known
    qint32 Siblings = 0;       // the collection itself included
};

QList<TCollMenuEntry> CollectionMenuEntries(const TCollMenuFacts& facts);

// The first entry of the delete confirmation; below: the collections below it at any depth.
QString DeleteYesCaption(const QString& name, qint32 below);
QString DeletedCollectionText(const QString& name);
QString RenameQuestion(const QString& name);
// parentPath: the parent's names from the top ("A > B"), empty for a top collection.
QString NewCollectionQuestion(const QString& parentPath);
QString MadeCollectionText(const QString& name);
// The status of a colleague's collection that only its owner may change.
QString ExplainLockedText(const QString& name, const QString& owner);

// ---- the folder menu and the picker -----------------------------------------------------------

enum class TFolderDo { AddToPlaces, Browse, OpenFolder, AddToCollection, TakeOut, Moves, CopyPath, CopyStepLink };

struct TFolderMenuEntry {
    QString Caption;  // empty for Moves: the moving entries of the row go there
    TFolderDo Do = TFolderDo::OpenFolder;
};

struct TFolderMenuFacts {
    bool OfferPlaces = false;
    bool BrowsedFolder = false;    // a sub-folder row of the browsed folder
    bool CollectionShown = false;
    bool InCollection = false;     // a row of the shown collection
};

QList<TFolderMenuEntry> FolderMenuEntries(const TFolderMenuFacts& facts);
// The path without trailing separators ("/" stays).
QString WithoutTrailingSeparator(const QString& path);
QString CopiedFolderPathText(const QString& path);

// The picker's heading: a folder by its last part, a document by its file name and, with a
// sheet, the sheet and cell.
QString PickerHeading(const QString& path, bool folder, const QString& sheet, const QString& cell);
// A collection's caption in the picker: three blanks and four more per level.
QString PickerCaption(const QString& name, qint32 depth);

// Whether an item's row path is the path: file paths exactly (trailing separators aside),
// the keys of checklists, shortcuts and web links without regard to case.
bool SameItemPath(const QString& itemPath, const QString& path);
QString TookOutText(const QString& fileName);
QString TookItemOutText(const QString& itemName, const QString& collectionName);

}  // namespace pelidor
