/*
 * Turns the state of the Computers page into a shortcut's text and applies such a text to a page
 * again. Opening checks that the account may use the page, opens a pop-out window and hands the
 * text to that window's page, which takes over chips, search text, areas, view and sorting and
 * then builds its tree once if the store has data. The shortcut's name, the number of unknown
 * parts and a check flag stay on the page for ReportShortcutGaps, which tells the user what found
 * nothing. The install function must run before the shared opening hook can lead here.
 */
#include "workbench/computers/ComputersShortcut.h"

#include "app/EmbeddedPages.h"
#include "app/PageWindow.h"
#include "app/PopOutWindow.h"
#include "computers/ComputerStore.h"
#include "platform/Errors.h"
#include "workbench/computers/ComputersPage.h"
#include "workbench/computers/ComputersTableView.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace pelidor {

// ---- the page --------------------------------------------------------------------------------

TComputersState TComputersPage::ShortcutState() const
{
    // Search text, favorites and sorting are read from the controls at the moment of the call, so
    // the controls must exist.
    TComputersState state;
    state.Chips = FChips;
    state.Search = FSearch->text();
    state.Areas = FAreas;
    state.OnlyFavorites = FOnlyFav->isChecked();
    state.View = FViewIndex;
    state.SortCol = FTable->SortCol();
    state.SortDesc = FTable->SortDesc();
    return state;
}

QString TComputersPage::ComputersShortcutJson() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // state, and not the free function.
    return pelidor::ComputersShortcutJson(ShortcutState());
}

QString TComputersPage::ShortcutSummary() const
{
    return pelidor::ShortcutSummary(ShortcutState());
}

void TComputersPage::ApplyComputersShortcut(const QString& filterJson, const QString& name)
{
    if (!FList || !FSearch)
        return;
    FShortcutName = name;
    FShortcutUnknown = 0;
    TShortcutRead read;
    // A text that cannot be read leaves the chips, search and areas as they were and sets no check
    // flag.
    if (!ReadComputersShortcut(filterJson, read)) {
        FForm.ShowStatus(QStringLiteral("The shortcut ") + name +
                             QStringLiteral(" could not be read, so all computers are shown."),
                         true);
        return;
    }
    FChips = read.Chips;
    FShortcutUnknown = read.Unknown;
    FTree.Toggled.clear();
    FSearch->setText(read.Search);  // setText runs no typing handler (that one follows edits only)
    if (read.Areas) {
        // Set directly and not through SetSearchAreas, which would write the shortcut's areas into
        // the settings and queue another BuildTree. A shortcut without areas keeps the present
        // ones.
        FAreas = *read.Areas;
        for (int area = 0; area < FAreaBoxes.size(); ++area)
            static_cast<QCheckBox*>(FAreaBoxes[area])->setChecked(FAreas.Contains(TSearchArea(area)));
        UpdateAreaButton();
        InvalidateFilter();  // every computer's search text depends on the areas
    }
    {
        // The blocked signal keeps the tick from acting like a user's click; the one rebuild comes
        // at the end.
        const QSignalBlocker quiet(FOnlyFav);
        FOnlyFav->setChecked(read.OnlyFavorites);
    }
    if (read.View) {
        FViewIndex = *read.View;
        for (int i = 0; i < FViewButtons.size(); ++i)
            FViewButtons[i]->setChecked(i == FViewIndex);
    }
    if (read.SortCol)
        FTable->SetSort(*read.SortCol, read.SortDesc);
    if (FForm.IsPopOut() && !name.isEmpty())
        FForm.setWindowTitle(name + QStringLiteral(" - Pelidorion"));
    FillChipBar();
    // Set before BuildTree, so that it already holds while the tree is built; without data it
    // stays set for later.
    FShortcutCheck = true;
    if (ComputerStore().HasData())
        BuildTree();
}

void TComputersPage::ReportShortcutGaps()
{
    // Cleared first, so one applied shortcut asks for one report. The log line gets counts only,
    // while the name goes to the status line. With no gaps and no name nothing is shown.
    FShortcutCheck = false;
    const QStringList gaps = ShortcutGaps(ComputerStore().Computers(), FChips);
    const QString text = ShortcutGapsText(FShortcutName, gaps, FShortcutUnknown);
    if (!text.isEmpty()) {
        FForm.LogLine(QStringLiteral("Computers shortcut opened with gaps: %1 filter(s) find nothing, %2 unknown.")
                          .arg(gaps.size())
                          .arg(FShortcutUnknown));
        FForm.ShowStatus(text, true);
    } else if (!FShortcutName.isEmpty()) {
        FForm.ShowStatus(QStringLiteral("Showing the Computers shortcut ") + FShortcutName + QLatin1Char('.'), false);
    }
}

// ---- opening ---------------------------------------------------------------------------------

void OpenComputersShortcut(TPageWindow& form, const QString& name, const QString& filterJson)
{
    if (!CanPopOut(form, piComputers)) {
        form.ShowStatus(QStringLiteral("This shortcut opens the Computers page, which this account cannot use."), true);
        return;
    }
    try {
        TPageWindow* window = OpenPopOut(form, piComputers, QString());
        // Either the window or its Computers page may be null; then nothing is applied.
        if (window)
            if (TComputersPage* page = WorkbenchOf(*window).Computers)
                page->ApplyComputersShortcut(filterJson, name);
    } catch (const std::exception& e) {
        form.ReportError(QStringLiteral("Opening a Computers shortcut"), e);
        form.ShowStatus(QStringLiteral("Could not open the Computers window: ") + ExceptionMessage(e), true);
    }
}

void InstallComputersShortcuts()
{
    OpenComputersShortcutSeam() = [](TPageWindow& form, const QString& name, const QString& filterJson) {
        OpenComputersShortcut(form, name, filterJson);
    };
}

}  // namespace pelidor
