/*
 * Keeps the file preview under the list in step with one stored setting, with the picked row and
 * with the preview windows popped out of it. A change of the setting is stored first and then runs
 * SyncPreview on each registered page, which decides whether the pane shows and how much room it
 * gets. The pick is kept as a path, a title and a note, so ShowPickIn can fill a pane or window
 * that appears or starts to follow later. While a window follows the pick, the pane under the list
 * stays hidden.
 */
#include "documents/page/panes/DocsPreview.h"

#include "documents/page/DocsPage.h"

#include "checklists/ChecklistView.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/preview/FilePreview.h"
#include "documents/preview/PreviewWindow.h"
#include "look/Zoom.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QCheckBox>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>

namespace pelidor {

using namespace docs;

namespace {

const QString kPreviewOn = QStringLiteral("\u2713 Preview");
const QString kPreviewOff = QStringLiteral("Preview");
// The list keeps two rows' room above the pane; the pane is never lower than 80.
constexpr double kListLeastHeight = 120;
constexpr double kPaneLeastHeight = 80;
constexpr double kSplitHandle = 14;

}  // namespace

TDocsPreviewPane::TDocsPreviewPane(TDocsPage& page) : FPage(page) {}

// ---- the pane and the setting -----------------------------------------------------------------

void TDocsPreviewPane::BuildPreviewPane(QSplitter* parent)
{
    // The page's Preview button must exist before this runs, since its click is connected here.
    FPage.FUi.Preview = new TFilePreview(parent);
    FPage.FUi.Preview->setMinimumHeight(80);
    FPage.FUi.Preview->hide();  // SyncPreview shows it when the setting is on
    parent->addWidget(FPage.FUi.Preview);
    FPage.FUi.Preview->OnPopOut = [this] { PreviewPopOut(); };
    FPage.FUi.Preview->OnTurnOff = [this] { PreviewTurnedOff(); };
    QObject::connect(FPage.FUi.PreviewBtn, &QPushButton::clicked, &FPage, [this] { PreviewBtnClick(); });
}

// Just the stored text "0" means off; whatever else Stored answers counts as on.
bool TDocsPreviewPane::PreviewSetting()
{
    return Stored(QStringLiteral("Preview")) != QLatin1String("0");
}

void TDocsPreviewPane::SetPreviewSetting(bool on)
{
    WriteComputerValue(kSection, QStringLiteral("Preview"), on ? QStringLiteral("1") : QStringLiteral("0"));
    // A page that is not in the registry would be missed by the loop below, so with an empty
    // registry this page syncs itself.
    if (TDocsPage::PageRegistry().isEmpty())
        SyncPreview();
    for (TDocsPage* page : TDocsPage::PageRegistry())
        page->PreviewPane().SyncPreview();
    FPage.ShowStatus(on ? QStringLiteral("Preview on: pick a file in the list to see it under the list.")
                  : QStringLiteral("Preview off. Turn it on again with the Preview button above the list."),
               false);
}

// Brings the button, the settings box, the least height and the pane in line with the setting and
// the windows. It can be called at any time and as often as needed; before the controls exist it
// does nothing.
void TDocsPreviewPane::SyncPreview()
{
    if (!FPage.FUi.Preview || !FPage.FUi.List)
        return;
    const bool on = PreviewSetting();
    FPage.FUi.PreviewBtn->setText(on ? kPreviewOn : kPreviewOff);
    // The button keeps the width of its longer caption, so that the row does not move.
    FPage.FUi.PreviewBtn->setFixedWidth(int(MeasureTextWidth(kPreviewOn, 28, 80, false)));
    if (FPage.FSetPreview && FPage.FSetPreview->isChecked() != on) {
        // Ticking the box sends toggled; FFilling makes SetPreviewChanged ignore it, so the
        // setting is not written again from here.
        const QScopedValueRollback filling(FPage.FFilling, true);
        FPage.FSetPreview->setChecked(on);
    }
    const bool shown = on && !FPage.FUi.List->isHidden() && !FollowingPopOut();
    // The list and the pane keep their least heights; a low page scrolls instead. A checklist
    // shown in the list's place keeps its own (the run's cards and the computer picker).
    double least = kListLeastHeight + (shown ? kPaneLeastHeight + kSplitHandle : 0);
    // In units, the least height is 120 for the list alone and 120 + 80 + 14 = 214 with the pane.
    // In place of a hidden list, a checklist that needs 300 raises the 120 to 300.
    if (FPage.FUi.List->isHidden() && FPage.FUi.Checklist) {
        const QWidget* checklist = FPage.FUi.Checklist;
        least = std::max({least, double(MinimumSizeUnits(checklist).height()), ToUnits(checklist->minimumHeight())});
    }
    const QSize min = MinimumSizeUnits(FPage.FUi.MidSplit);
    const QSize max = MaximumSizeUnits(FPage.FUi.MidSplit);
    if (min.height() != int(least))
        SetSizeUnits(FPage.FUi.MidSplit, min.width(), int(least), max.width(), max.height());
    // When the pane already is as it should be, the heights in the splitter stay as they are,
    // including those the user dragged.
    if (shown == !FPage.FUi.Preview->isHidden())
        return;
    if (!shown)
        FPage.FUi.Preview->Unload();
    FPage.FUi.Preview->setVisible(shown);
    if (!shown)
        return;
    // The stored pane height is in units and the splitter counts in pixels. With a total of 600, a
    // pane of 200 and a handle of 14, the list gets 386. A splitter no taller than the pane, as
    // before the first layout, is left alone.
    const int pane = ToPixels(FPage.FSizes.Preview);
    const int total = FPage.FUi.MidSplit->height();
    if (total > pane)
        FPage.FUi.MidSplit->setSizes({total - pane - FPage.FUi.MidSplit->handleWidth(), pane});
    FitPreviewPane();
    // The pick may have changed while the pane was hidden, because SetPick fills a hidden pane
    // with nothing.
    ShowPickIn(FPage.FUi.Preview);
}

void TDocsPreviewPane::FitPreviewPane()
{
    // In a low window the pane gives way to the list down to its least height.
    if (!FPage.FUi.Preview || !FPage.FUi.MidSplit)
        return;
    if (FPage.FUi.Preview->isHidden() || FPage.FUi.MidSplit->count() < 2)
        return;
    // With one pixel to the unit, heights of 90 and 200 become 120 and 170: the sum stays, and the
    // list gets its least height. When both together are no more than 120, there is nothing to
    // share out and the sizes stay.
    const QList<int> sizes = FPage.FUi.MidSplit->sizes();
    const int least = ToPixels(kListLeastHeight);
    if (sizes.value(0) < least && sizes.value(0) + sizes.value(1) > least)
        FPage.FUi.MidSplit->setSizes({least, sizes.value(0) + sizes.value(1) - least});
}

void TDocsPreviewPane::PreviewBtnClick()
{
    // While a window follows the pick, the pane is hidden although the setting is on. Switching
    // the setting off would then puzzle the user, so the click brings the window forward and
    // explains where the preview is.
    if (PreviewSetting() && FollowingPopOut()) {
        for (TPreviewWindow* window : PreviewWindows())
            if (window->Following())
                window->ShowAgain();
        FPage.ShowStatus(QStringLiteral("The preview is in its own window. Close that window to have the preview under the "
                                  "list again."),
                   false);
        return;
    }
    SetPreviewSetting(!PreviewSetting());
    FPage.FocusSearch();
}

void TDocsPreviewPane::PreviewTurnedOff()
{
    SetPreviewSetting(false);
    FPage.FocusSearch();
}

// Takes the settings box, or null to let go of it. The box is filled before its signal is
// connected, so showing the stored value does not count as a change.
void TDocsPreviewPane::AttachPreviewBox(QCheckBox* box)
{
    FPage.FSetPreview = box;
    if (!box)
        return;
    {
        const QScopedValueRollback filling(FPage.FFilling, true);
        box->setChecked(PreviewSetting());
    }
    QObject::connect(box, &QCheckBox::toggled, &FPage, [this] { SetPreviewChanged(); });
}

void TDocsPreviewPane::SetPreviewChanged()
{
    // FFilling tells a tick set by the program from one made by the user; just the latter is
    // stored.
    if (!FPage.FFilling && FPage.FSetPreview)
        SetPreviewSetting(FPage.FSetPreview->isChecked());
}

// ---- the pick ---------------------------------------------------------------------------------

void TDocsPreviewPane::PreviewRow(qint32 row)
{
    // With the pane hidden and no window following, nobody would see the preview, so the row is
    // not looked at.
    if (!FPage.FUi.Preview || row < 0 || row >= FPage.FUi.ListModel->rowCount() ||
        (FPage.FUi.Preview->isHidden() && !FollowingPopOut()))
        return;
    TPreviewRowInput input;
    // The tag is the row's index in FShown. A tag outside that list leaves the path empty, and
    // PreviewOfRow decides what such a row shows.
    input.Tag = FPage.FUi.ListModel->TagAt(row);
    input.ShownCount = qint32(FPage.FShown.size());
    if (input.Tag >= 0 && input.Tag < input.ShownCount) {
        input.Path = FPage.FShown[input.Tag];
        // The row knows a folder hit: no look at the disk on this thread.
        input.Folder = FPage.Browsing().IsBrowsedFolder(input.Path) || FPage.CollShow().IsFolderItem(row) ||
                       FPage.FUi.ListModel->Row(row).Ext == QLatin1String("<folder>");
    }
    // Without Change the earlier pick stays, both in the fields and on the screen.
    const TPreviewPick pick = PreviewOfRow(input);
    if (pick.Change)
        SetPick(pick.Path, pick.Title, pick.Note);
}

// The pick is stored before anything is shown, because ShowPickIn reads it from the fields.
// Windows that do not follow keep the file they have.
void TDocsPreviewPane::SetPick(const QString& path, const QString& title, const QString& note)
{
    FPickPath = path;
    FPickTitle = title;
    FPickNote = note;
    if (FPage.FUi.Preview && !FPage.FUi.Preview->isHidden())
        ShowPickIn(FPage.FUi.Preview);
    for (TPreviewWindow* window : PreviewWindows())
        if (window->Following())
            ShowPickIn(window->Preview());
}

// A note goes before a path, so a pick that has both shows the note; with neither, the preview is
// cleared.
void TDocsPreviewPane::ShowPickIn(TFilePreview* preview)
{
    if (!FPickNote.isEmpty())
        preview->ShowNote(FPickTitle, FPickNote);
    else if (!FPickPath.isEmpty())
        preview->ShowFile(FPickPath);
    else
        preview->Clear();
}

// Asks the windows that do not follow as well, since one of them may still show this file from an
// earlier pick.
void TDocsPreviewPane::ReleasePreviews(const QString& path)
{
    if (FPage.FUi.Preview)
        FPage.FUi.Preview->ReleaseFile(path);
    for (TPreviewWindow* window : PreviewWindows())
        window->Preview()->ReleaseFile(path);
}

// Loads the file again just where it is still the preview's path; a preview that has moved on to
// another file is left alone.
void TDocsPreviewPane::ShowAgainAfterFailedOpen(const QString& path)
{
    if (path.isEmpty())
        return;
    if (FPage.FUi.Preview && FPage.FUi.Preview->Path() == path)
        FPage.FUi.Preview->ShowFile(path);
    for (TPreviewWindow* window : PreviewWindows())
        if (window->Preview()->Path() == path)
            window->Preview()->ShowFile(path);
}

// ---- the preview windows ----------------------------------------------------------------------

void TDocsPreviewPane::PreviewPopOut()
{
    TPreviewWindow* window = TPreviewWindow::CreateWindow();
    // The callbacks hold a guarded pointer to the page and check it on each call, so a window that
    // outlives the page does not reach into it.
    const QPointer<TDocsPage> self(&FPage);
    window->OnGone = [self](TPreviewWindow* gone) {
        if (!self)
            return;
        // The window leaves the list before the sync, so that FollowingPopOut no longer counts it
        // and the pane can come back.
        self->PreviewPane().FPreviewWins.removeAll(gone);
        self->PreviewPane().SyncPreview();
    };
    window->OnFollow = [self](TPreviewWindow* changed) {
        if (!self)
            return;
        // A window that starts to follow gets the present pick at once. The sync runs in both
        // cases: the pane hides when following starts and may return when it stops.
        if (changed->Following())
            self->PreviewPane().ShowPickIn(changed->Preview());
        self->PreviewPane().SyncPreview();
    };
    // Added before SyncPreview runs, so that a following window is counted and the pane under the
    // list gives way to it.
    FPreviewWins << window;
    window->show();
    ShowPickIn(window->Preview());
    SyncPreview();
    WriteLog(QStringLiteral("Documents: the preview was popped out into its own window."));
}

QPushButton* TDocsPreviewPane::PreviewButton() const
{
    return FPage.FUi.PreviewBtn;
}

// An entry turns null when its window is destroyed, so each one is tested before use.
bool TDocsPreviewPane::FollowingPopOut() const
{
    for (const QPointer<TPreviewWindow>& window : FPreviewWins)
        if (window && window->Following())
            return true;
    return false;
}

// Answers a separate list of the windows still alive, so a caller's loop is not upset when OnGone
// takes an entry out of FPreviewWins.
QList<TPreviewWindow*> TDocsPreviewPane::PreviewWindows() const
{
    QList<TPreviewWindow*> windows;
    for (const QPointer<TPreviewWindow>& window : FPreviewWins)
        if (window)
            windows << window.data();
    return windows;
}

void TDocsPreviewPane::ClosePreviewWindows()
{
    // The windows go with the page; they no longer call back into it.
    const QList<TPreviewWindow*> windows = PreviewWindows();
    // The windows were copied out first, since clearing empties the source. The callbacks are cut
    // before close, which could otherwise run OnGone and a SyncPreview on a page that is going
    // away.
    FPreviewWins.clear();
    for (TPreviewWindow* window : windows) {
        window->OnGone = nullptr;
        window->OnFollow = nullptr;
        window->close();
    }
}

}  // namespace pelidor
