#pragma once
// The rules of the Document menu of the Documents page and of its sheet menu, as plain
// data beside the widget (DocsDocMenu.cpp and DocsSheets.cpp draw them).
//
// The Document menu is built each time from the facts of one document: the page gathers
// them (whether the row is an item of the shown collection, whether that collection may be
// changed, the description, the saved password, the programs picked for the type) and maps
// each entry to its action. The move entries of an ordered list are not decided here: the
// list says where they go (DocSlot::MoveTo, DocSlot::Moves) and the page's moving part
// adds them.
//
// The sheet menu is always shown, also when the sheets could not be read, so that a sheet
// name can be typed.

#include "core/Profile.h"
#include "documents/open/OfficeSheets.h"

#include <QList>
#include <QString>

namespace pelidor {

// ---- the Document menu ------------------------------------------------------------------------

enum class TDocDo {
    Open,             // at its place when it has one
    OpenAtStart,
    PickPlace,        // change or choose the sheet and cell a collection item opens at
    OpenWithPicked,   // App: the index of the profile's OpenWith entry
    OpenWithAnother,
    OpenFolder,
    AddToCollection,
    AddAtSheet,
    AddFolder,
    TakeOut,
    MoveToSlot,       // the moving part's "Move to another collection..." goes here
    EditNote,
    MovesSlot,        // the moving part's up, down, top and bottom entries go here
    CopyPath,
    CopyPathWithSheet,
    CopyFolderPath,
    CopyStepLink,
    Favorite,
    MoveToFavorites,
    SavePassword,
    ForgetPassword,
    ForgetApps,
};

struct TDocMenuEntry {
    QString Caption;  // empty for the slots
    TDocDo Do = TDocDo::Open;
    qint32 App = -1;
};

struct TDocMenuFacts {
    QString Ext;                  // lower case with its dot; empty without one
    QString Sheet, Cell;          // the place the row opens at
    bool CollectionItem = false;  // an item row of the shown collection
    qint32 Index = -1;            // its index among the collection's items
    bool Workbook = false;
    bool PlaceChangeable = false; // the item's collection may be changed (the lock told)
    bool FavoriteMovable = false; // the same, asked quietly
    bool OwnNote = false;
    bool OthersNote = false;
    bool Favorite = false;
    bool PasswordApp = false;     // an Excel or Word file
    bool PasswordOpening = false; // opening with a password is available here
    bool SavedPassword = false;
    QList<TOpenWithApp> OpenWith; // the profile's programs for every type
};

QList<TDocMenuEntry> DocMenuEntries(const TDocMenuFacts& facts);

// Removes every program picked for the type, from the end of the list; the count removed.
int ForgetAppsFor(QList<TOpenWithApp>& list, const QString& ext);

QString ForgetAppsCaption(const QString& ext);
QString ForgotAppsText(const QString& ext);
QString CopiedFilePathText(const QString& path);
QString CopiedSheetPathText(const QString& link);
QString CopiedFolderText(const QString& folder);
QString SavePasswordPrompt(const QString& name);
QString ForgotPasswordText(const QString& name);
QString LookingUpProgramsText(const QString& ext);

// ---- the sheet menu and the place of an item ---------------------------------------------------

// One row of the sheet menu: a heading (no action), a sheet (its name and the cell asked
// for next), "Type a sheet name..." or "Open at the start again (no sheet)".
enum class TSheetDo { Heading, Sheet, TypeName, AtStart };
struct TSheetMenuEntry {
    QString Caption;
    TSheetDo Do = TSheetDo::Heading;
    QString Sheet;
    QString Cell;
};

// The rows of the menu for the sheets read (possibly none), the place chosen so far.
QList<TSheetMenuEntry> SheetMenuEntries(const QString& name, const QList<TSheetInfo>& sheets,
                                        const QString& curSheet, const QString& curCell);
// What the status line says of a sheet list that went wrong; empty when it went right.
QString SheetsProblemText(const QString& name, const TSheetsResult& result);
QString SheetNameQuestion(const QString& name);
QString CellQuestion(const QString& sheet);
// " now opens at sheet S." or " opens at the start again (where it was last saved).",
// after the item's name.
QString ItemPlaceText(const QString& name, const QString& sheet, const QString& cell);

// The index of the item among the items: the given index when the item is still there,
// else the first equal item; -1 when it went.
qint32 FindItemAgain(const QList<TDocRef>& items, const TDocRef& item, qint32 index);

}  // namespace pelidor
