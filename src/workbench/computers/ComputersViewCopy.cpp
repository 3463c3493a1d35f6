/*
 * Carries the view of one Computers page over to another and fills the hooks through which other
 * code reaches the page. Each hook looks the page up from the window at the moment of the call, so
 * a window without a Computers page is passed over. The copy sets the plain state and the controls
 * first and builds the tree at the end, so that build sees the finished filter, sort and view.
 */
#include "workbench/computers/ComputersViewCopy.h"

#include "app/EmbeddedPages.h"
#include "app/MainFormParts.h"
#include "app/PageWindow.h"
#include "computers/ComputerStore.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/computers/TreeListPart.h"
#include "workbench/detail/DetailPanel.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace pelidor {

void TComputersPage::CopyViewFrom(TComputersPage& origin)
{
    FChips = origin.FChips;
    FTree.Toggled = origin.FTree.Toggled;
    // SetSort only stores column and direction and draws nothing, so it has to come before
    // BuildTree.
    if (FTable && origin.FTable)
        FTable->SetSort(origin.FTable->SortCol(), origin.FTable->SortDesc());
    FAreas = origin.FAreas;
    for (int area = 0; area < FAreaBoxes.size(); ++area) {
        // A box's place in FAreaBoxes is its TSearchArea value. Its signals are held back because
        // FAreas already has the copied state.
        const QSignalBlocker block(FAreaBoxes[area]);
        static_cast<QCheckBox*>(FAreaBoxes[area])->setChecked(FAreas.Contains(TSearchArea(area)));
    }
    UpdateAreaButton();
    InvalidateFilter();
    {
        const QSignalBlocker block(FOnlyFav);
        FOnlyFav->setChecked(origin.FOnlyFav->isChecked());
    }
    {
        const QSignalBlocker block(FSearch);
        FSearch->setText(origin.FSearch->text());
    }
    FViewIndex = origin.FViewIndex;
    for (int i = 0; i < FViewButtons.size(); ++i)
        FViewButtons[i]->setChecked(i == FViewIndex);
    FillChipBar();
    // Id 0 means the origin shows no computer; the detail panel here is then left as it is.
    if (FDetail && origin.FDetail && origin.FDetail->ComputerId() != 0)
        FDetail->ShowComputer(origin.FDetail->ComputerId());
    if (ComputerStore().HasData())
        BuildTree();
}

void InstallComputersSeams()
{
    InstallTreeListPart(MainFormParts());
    TComputersSeams& seams = ComputersSeams();
    seams.FindComputerId = [](const QString& key, const QString& name) {
        return FindComputerId(ComputerStore().Computers(), key, name);
    };
    seams.ShowInList = [](TPageWindow& form, int id) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->ShowComputersFor(TTodayGo::tgNone, id);
    };
    seams.ShowWindow = [](TPageWindow& form, int id) {
        if (TComputersPage* page = WorkbenchOf(form).Computers)
            page->ShowComputerWindow(id);
    };
    // Both pages must exist, otherwise nothing is copied.
    seams.CopyView = [](TPageWindow& target, TPageWindow& origin) {
        TComputersPage* to = WorkbenchOf(target).Computers;
        TComputersPage* from = WorkbenchOf(origin).Computers;
        if (to && from)
            to->CopyViewFrom(*from);
    };
}

}  // namespace pelidor
