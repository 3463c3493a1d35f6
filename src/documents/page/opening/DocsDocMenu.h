#pragma once
// The Document menu of the Documents page and what it leads to: opening with a chosen
// program (the "Open with" menu, picking any installed program or program file), the drop
// panel of programs beside a row's picture, and workbooks opened at a sheet and cell (the
// sheet menu, the cell question, a collection item's place). The part owns the drop panel
// and its cover (made on first use over the page), the rows and actions of the open panel,
// the token of its program list, and the programs' icons, made once per key and kept as
// long as the part (menus keep pointers to them).
//
// Everything here runs on the UI thread; program lists, sheet lists and openings run on
// workers and answer through queued calls checked by the page's liveness token (the drop
// panel's list by its own token, so that a list for a panel closed meanwhile is dropped).
// The drop panel is laid out in units at the content zoom each time it is filled.

#include "app/EmbeddedPages.h"
#include "core/Async.h"
#include "core/Profile.h"
#include "documents/open/OpenWith.h"
#include "documents/page/pointer/DocsPointerRules.h"
#include "look/IconGlyphs.h"

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace pelidor {

class TDocsPage;

class TDocsDocMenu {
public:
    explicit TDocsDocMenu(TDocsPage& page) : FPage(page) {}
    TDocsDocMenu(const TDocsDocMenu&) = delete;
    TDocsDocMenu& operator=(const TDocsDocMenu&) = delete;

    // Every action for one document (a row of the main list or favourites, or a picked
    // file): list and index say which ordered list the row is of, sheet and cell the place
    // it opens at, coll its collection (-1: the shown one).
    void ShowDocMenu(const QString& path, const QPoint& at, TOrderList list, qint32 index, const QString& sheet,
                     const QString& cell, qint32 coll);
    // The drop panel of the programs for a file, beside a global point.
    void ShowAppDrop(const QString& path, const QPoint& at);
    // Opens a workbook at a sheet and cell with the password (empty for none).
    void OpenAtSheet(const QString& path, const QString& password, const QString& sheet, const QString& cell);
    // Opens the file with the program and, when asked, remembers the program for its type.
    void OpenWithApp(const QString& path, const QString& exe, const QString& name, bool remember);
    // Menu actions: a listed or picked program (remembered when used), a remembered one
    // (found again on this computer first).
    std::function<void()> OpenWithAction(const QString& path, const QString& exe, const QString& name);
    std::function<void()> RememberedAction(const QString& path, const QString& stored, const QString& name);
    // The "Open with" menu of the listed programs.
    void ShowAppsMenu(const QString& path, const QList<TAppChoice>& apps, const QPoint& at);
    // The installed programs as a menu, then the program-file dialog.
    void PickProgram(const QString& path, const QPoint& at = {});
    void BrowseProgram(const QString& path);
    // The icon of a program, a type ("*" + extension) or the folder ("<folder>"), made once
    // per key, failures kept; null when there is none. Lives as long as the part.
    const QPixmap* AppIcon(const QString& key, const QString& path);
    void HideAppDrop();
    bool AppDropShown() const;
    QWidget* AppDropPanel() const { return FAppDrop; }
    // The drop panel's rows (tests): texts, and whether each acts.
    QStringList AppDropTexts() const;
    // A click on a drop row (its action's index), a press on the cover.
    void DropRowClick(int tag);
    void AppCoverDown();
    // The token of the running program list of the drop panel (the page kills it as it goes).
    const IAlivePtr& AppToken() const { return FAppToken; }

    // The place a workbook opens at: the sheet menu, the cell question, and a collection
    // item's place. done gets the sheet and cell (both empty for the start).
    using TSheetDone = std::function<void(const QString& sheet, const QString& cell)>;
    void PickSheet(const QString& path, const QPoint& at, const QString& curSheet, const QString& curCell,
                   TSheetDone done);
    std::function<void()> SheetAction(const QString& sheet, const QString& cell, TSheetDone done);
    void AskCell(const QString& sheet, const QString& cell, TSheetDone done);
    void SetItemSheet(const QString& collId, const TDocRef& item, qint32 index, const QString& sheet,
                      const QString& cell);
    // The checklist view's sheet picking for a step link.
    void PickSheetForLink(const TDocRef& ref, const QPoint& at, TSheetDone done);
    // The dialog that picks a program file: the caption and the folder it starts in (tests
    // replace it).
    static std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>& PickProgramSeam();

private:
    void FillAppDrop();
    void AddDropRow(const QString& text, const QPixmap* icon, std::function<void()> action, bool header);
    void AddDropLine();
    void ShowPageMenu(const QStringList& captions, const TPageActions& actions, const QPoint& at,
                      const QList<TMenuIcon>& icons = {});

    TDocsPage& FPage;
    QWidget* FAppCover = nullptr;
    QWidget* FAppDrop = nullptr;
    QHash<QString, std::shared_ptr<const QPixmap>> FAppIcons;  // held apart: menus keep pointers
    IAlivePtr FAppToken;
    QString FDropPath;
    QPoint FDropAt;
    QList<TAppChoice> FDropKnown;
    QList<TAppChoice> FDropOthers;
    bool FDropLoading = false;
    TPageActions FDropActions;
    QStringList FDropTexts;
};

}  // namespace pelidor
