#pragma once
// The Computers tree's part of a new list (TMainFormParts::ListParts): the list's order
// for each tree view, sorted on the thread that prepares the list, so that showing the
// list on the UI thread only takes the orders. The maker runs on the UI thread when the
// window asks for a list; MakeTreeListPart runs on the preparing thread and only reads the
// prepared records and their sort keys. An order reads names and customers alone, so a
// page may take it while the list is shown and only branch tags were read again since
// (TPageWindow::ListPartOfAnyBranchTags).

#include "app/PageWindow.h"
#include "workbench/computers/ComputerTree.h"

#include <QString>
#include <memory>

namespace pelidor {

struct TMainFormParts;

struct TTreeListPart : TListPart {
    std::shared_ptr<const TTreeOrder> Orders[2];  // the Customers view's, the Branches view's
};

// The name the part is kept under.
extern const QString kTreeListPart;

// Any thread: both orders of the list, over its sort keys.
std::shared_ptr<const TListPart> MakeTreeListPart(const JsonValue* computers, const TListSortKeys& keys);
// Registers the part's maker; InstallWorkbench calls it (through InstallComputersSeams).
void InstallTreeListPart(TMainFormParts& parts);

}  // namespace pelidor
