#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowModel.h"
#include "documents/preview/FilePreview.h"
#include "documents/preview/PreviewWindow.h"
#include "look/Zoom.h"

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

}  // namespace

// ---- the pane and the setting -----------------------------------------------------------------

void TDocsPage::BuildPreviewPane(QSplitter* parent)
{
    FPreview = new TFilePreview(parent);
    FPreview->setMinimumHeight(80);
    FPreview->hide();  // SyncPreview shows it when the setting is on
    parent->addWidget(FPreview);
    FPreview->OnPopOut = [this] { PreviewPopOut(); };
    FPreview->OnTurnOff = [this] { PreviewTurnedOff(); };
    connect(FPreviewBtn, &QPushButton::clicked, this, [this] { PreviewBtnClick(); });
}

bool TDocsPage::PreviewSetting()
{
    return Stored(QStringLiteral("Preview")) != QLatin1String("0");
}

void TDocsPage::SetPreviewSetting(bool on)
{
    WriteComputerValue(kSection, QStringLiteral("Preview"), on ? QStringLiteral("1") : QStringLiteral("0"));
    if (PageRegistry().isEmpty())
        SyncPreview();
    for (TDocsPage* page : PageRegistry())
        page->SyncPreview();
    ShowStatus(on ? QStringLiteral("Preview on: pick a file in the list to see it under the list.")
                  : QStringLiteral("Preview off. Turn it on again with the Preview button above the list."),
               false);
}

void TDocsPage::SyncPreview()
{
    if (!FPreview || !FList)
        return;
    const bool on = PreviewSetting();
    FPreviewBtn->setText(on ? kPreviewOn : kPreviewOff);
    // The button keeps the width of its longer caption, so that the row does not move.
    FPreviewBtn->setFixedWidth(int(MeasureTextWidth(kPreviewOn, 28, 80, false)));
    if (FSetPreview && FSetPreview->isChecked() != on) {
        const QScopedValueRollback filling(FFilling, true);
        FSetPreview->setChecked(on);
    }
    const bool shown = on && !FList->isHidden() && !FollowingPopOut() && PaneHasRoom();
    if (shown == !FPreview->isHidden())
        return;
    if (!shown)
        FPreview->Unload();
    FPreview->setVisible(shown);
    if (!shown)
        return;
    const int pane = ToPixels(FPreviewHeight);
    const int total = FMidSplit->height();
    if (total > pane)
        FMidSplit->setSizes({total - pane - FMidSplit->handleWidth(), pane});
    FitPreviewPane();
    ShowPickIn(FPreview);
}

bool TDocsPage::PaneHasRoom() const
{
    // Before the column is shown and laid out there is no height to judge: the pane stands.
    const int total = FMidSplit->height();
    return !FMidSplit->isVisible() || total <= 0 ||
           total >= ToPixels(kListLeastHeight + kPaneLeastHeight) + FMidSplit->handleWidth();
}

void TDocsPage::FitPreviewPane()
{
    // In a low window the pane gives way to the list: lower first, then folded away until
    // there is room again (the setting stays as it is).
    if (!FPreview || !FMidSplit)
        return;
    if (FPreview->isHidden() == PaneHasRoom()) {
        SyncPreview();
        return;
    }
    if (FPreview->isHidden() || FMidSplit->count() < 2)
        return;
    const QList<int> sizes = FMidSplit->sizes();
    const int least = ToPixels(kListLeastHeight);
    if (sizes.value(0) < least && sizes.value(0) + sizes.value(1) > least)
        FMidSplit->setSizes({least, sizes.value(0) + sizes.value(1) - least});
}

void TDocsPage::PreviewBtnClick()
{
    if (PreviewSetting() && FollowingPopOut()) {
        for (TPreviewWindow* window : PreviewWindows())
            if (window->Following())
                window->ShowAgain();
        ShowStatus(QStringLiteral("The preview is in its own window. Close that window to have the preview under the "
                                  "list again."),
                   false);
        return;
    }
    SetPreviewSetting(!PreviewSetting());
    FocusSearch();
}

void TDocsPage::PreviewTurnedOff()
{
    SetPreviewSetting(false);
    FocusSearch();
}

void TDocsPage::AttachPreviewBox(QCheckBox* box)
{
    FSetPreview = box;
    if (!box)
        return;
    {
        const QScopedValueRollback filling(FFilling, true);
        box->setChecked(PreviewSetting());
    }
    connect(box, &QCheckBox::toggled, this, [this] { SetPreviewChanged(); });
}

void TDocsPage::SetPreviewChanged()
{
    if (!FFilling && FSetPreview)
        SetPreviewSetting(FSetPreview->isChecked());
}

// ---- the pick ---------------------------------------------------------------------------------

void TDocsPage::PreviewRow(qint32 row)
{
    if (!FPreview || row < 0 || row >= FListModel->rowCount() || (FPreview->isHidden() && !FollowingPopOut()))
        return;
    TPreviewRowInput input;
    input.Tag = FListModel->TagAt(row);
    input.ShownCount = qint32(FShown.size());
    if (input.Tag >= 0 && input.Tag < input.ShownCount) {
        input.Path = FShown[input.Tag];
        // The row knows a folder hit: no look at the disk on this thread.
        input.Folder = IsBrowsedFolder(input.Path) || IsFolderItem(row) ||
                       FListModel->Row(row).Ext == QLatin1String("<folder>");
    }
    const TPreviewPick pick = PreviewOfRow(input);
    if (pick.Change)
        SetPick(pick.Path, pick.Title, pick.Note);
}

void TDocsPage::SetPick(const QString& path, const QString& title, const QString& note)
{
    FPickPath = path;
    FPickTitle = title;
    FPickNote = note;
    if (FPreview && !FPreview->isHidden())
        ShowPickIn(FPreview);
    for (TPreviewWindow* window : PreviewWindows())
        if (window->Following())
            ShowPickIn(window->Preview());
}

void TDocsPage::ShowPickIn(TFilePreview* preview)
{
    if (!FPickNote.isEmpty())
        preview->ShowNote(FPickTitle, FPickNote);
    else if (!FPickPath.isEmpty())
        preview->ShowFile(FPickPath);
    else
        preview->Clear();
}

void TDocsPage::ReleasePreviews(const QString& path)
{
    if (FPreview)
        FPreview->ReleaseFile(path);
    for (TPreviewWindow* window : PreviewWindows())
        window->Preview()->ReleaseFile(path);
}

// ---- the preview windows ----------------------------------------------------------------------

void TDocsPage::PreviewPopOut()
{
    TPreviewWindow* window = TPreviewWindow::CreateWindow();
    const QPointer<TDocsPage> self(this);
    window->OnGone = [self](TPreviewWindow* gone) {
        if (!self)
            return;
        self->FPreviewWins.removeAll(gone);
        self->SyncPreview();
    };
    window->OnFollow = [self](TPreviewWindow* changed) {
        if (!self)
            return;
        if (changed->Following())
            self->ShowPickIn(changed->Preview());
        self->SyncPreview();
    };
    FPreviewWins << window;
    window->show();
    ShowPickIn(window->Preview());
    SyncPreview();
    WriteLog(QStringLiteral("Documents: the preview was popped out into its own window."));
}

bool TDocsPage::FollowingPopOut() const
{
    for (const QPointer<TPreviewWindow>& window : FPreviewWins)
        if (window && window->Following())
            return true;
    return false;
}

QList<TPreviewWindow*> TDocsPage::PreviewWindows() const
{
    QList<TPreviewWindow*> windows;
    for (const QPointer<TPreviewWindow>& window : FPreviewWins)
        if (window)
            windows << window.data();
    return windows;
}

void TDocsPage::ClosePreviewWindows()
{
    // The windows go with the page; they no longer call back into it.
    const QList<TPreviewWindow*> windows = PreviewWindows();
    FPreviewWins.clear();
    for (TPreviewWindow* window : windows) {
        window->OnGone = nullptr;
        window->OnFollow = nullptr;
        window->close();
    }
}

}  // namespace pelidor
