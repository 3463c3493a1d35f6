// Opening documents from the Documents page: the one entry (OpenPath) with its guards,
// opening at once with a saved password or the usual program, the password bar, and the
// check of a path whose folder or drive is away before anything opens or shows.

#include "documents/page/DocsPage.h"

#include "checklists/server/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OfficeFiles.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpenWidgets.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/AskPanel.h"
#include "look/Pointer.h"
#include "platform/FileNames.h"
#include "documents/page/collections/DocsCollShow.h"
#include "documents/page/items/DocsChecklists.h"
#include "documents/page/items/DocsShortcuts.h"
#include "documents/page/items/DocsWebLinks.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/reading/DocsReading.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/sharing/DocsSharing.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace pelidor {

using namespace docs;

// ---- the one entry --------------------------------------------------------------------------

void TDocsOpening::OpenPath(const QString& path, bool force, const QString& sheet, const QString& cell)
{
    if (path.isEmpty())
        return;
    // Entries that are not files leave here for the part of the page that knows them, before any
    // of the file checks below, which would look for them on disk.
    switch (OpenKindOf(path, FPage.CollShow().IsFolderItem(path))) {
    case TOpenKind::Checklist:
        FPage.Checklists().OpenChecklist(ChecklistIdOfKey(path));
        return;
    case TOpenKind::Shortcut:
        FPage.Shortcuts().OpenShortcut(ComputersRefKey(path));
        return;
    case TOpenKind::WebLink:
        FPage.WebLinks().OpenWebLink(WebLinkRefId(path));
        return;
    case TOpenKind::Folder:
        FPage.CollShow().OpenFolder(path);
        return;
    case TOpenKind::File:
        break;
    }
    // Both guards return true when they have dealt with the path themselves, so the open ends
    // without a further message. The launcher guard is asked first, and GuardOpen does not run if
    // that one stops the open.
    if (FPage.Sharing().GuardForeignLauncher(path) || GuardOpen(path))
        return;
    FPage.PreviewPane().ReleasePreviews(path);

    const QString name = FileNameOf(path);
    // FOpenGuard carries the memory from one call to the next, so a double click or an impatient
    // second one on the same file within FOpenGuardMs does not start it twice.
    if (!PassOpenGuard(FOpenGuard, path, TickCount(), FPage.FOpenGuardMs, force)) {
        WriteLog(QStringLiteral("Documents: a second click on the same file within the guard time: ignored."));
        FPage.ShowStatus(BeingOpenedText(name), false);
        FPage.FocusSearch();
        return;
    }
    // A row that names a sheet skips the two checks below, so the request for the cell still goes
    // through when the workbook has a window already.
    if (!sheet.isEmpty() && IsWorkbookFile(path)) {
        OpenNow(path, sheet, cell);
        return;
    }
    const bool web = IsWebAddress(path);
    if (!force && !web) {
        const quint64 window = FileWindowDoor().Find(name);
        // Zero means that no window was found. Otherwise that window comes forward and nothing is
        // opened or noted as opened.
        if (window != 0) {
            WriteLog(QStringLiteral("Documents: the file is open already; its window was brought forward."));
            FileWindowDoor().Activate(window);
            FPage.ShowStatus(OpenAlreadyText(name), false);
            return;
        }
    }
    // These cases open without asking whether the file is in use: a forced open, a web address, a
    // file that may need the password steps in OpenNow, and a kind that SkipsInUseCheck exempts.
    if (force || web || PasswordAppOf(path) != TPasswordApp::paNone || SkipsInUseCheck(path)) {
        OpenNow(path);
        return;
    }
    // The answer arrives later, so the open continues in the callback. The sheet and cell need not
    // go along: here the sheet is empty or the file is no workbook, and OpenNow ignores both then.
    StartCheckInUse(FPage.FAlive, path, [this, path, name](bool inUse) {
        if (!inUse) {
            OpenNow(path);
            return;
        }
        WriteLog(QStringLiteral("Documents: not opened twice: the file is open in another program."));
        FPage.ShowStatus(InUseText(name), false);
        FPage.FocusSearch();
    });
}

// Picks the way to open once the checks are done: at a sheet, by the usual program, with the saved
// password, or after asking for one. It notes the file as opened before the result is known, and
// the steps after that report their own outcome.
void TDocsOpening::OpenNow(const QString& path, const QString& sheet, const QString& cell)
{
    if (path.isEmpty())
        return;
    const QString name = FileNameOf(path);
    FPage.ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral("..."), false);
    FPage.NoteOpened(path);
    if (!sheet.isEmpty() && IsWorkbookFile(path)) {
        FPage.DocMenu().OpenAtSheet(path, SavedFilePassword(PasswordKey(path)), sheet, cell);
        return;
    }
    // Without automation Excel and Word ask for the password themselves: no bar that can
    // only fail.
    if (IsWebAddress(path) || PasswordAppOf(path) == TPasswordApp::paNone || !OfficeAutomationAvailable()) {
        OpenDefault(path);
        return;
    }
    // A saved password is tried directly, without first checking for protection. If it fails, the
    // bar asks for another and gives the reason; the one typed there is stored under the same key.
    const QString saved = SavedFilePassword(PasswordKey(path));
    if (!saved.isEmpty()) {
        StartOpenWithPassword(FPage.FAlive, path, saved, [this, path, name](const QString& outcome) {
            if (outcome.isEmpty())
                FPage.ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(" with its saved password."), false);
            else
                ShowPasswordBar(path, SavedPasswordFailedPrompt(name, outcome), {}, {});
        });
        return;
    }
    // Only a file that really has a password brings up the bar; the rest go on to the usual
    // program.
    StartCheckProtected(FPage.FAlive, path, [this, path, name](bool isProtected) {
        if (isProtected)
            ShowPasswordBar(path, HasPasswordPrompt(name), {}, {});
        else
            OpenDefault(path);
    });
}

// The last step for files that need no password from here. It does not note the file as opened,
// because OpenNow did so before it, also for a file whose password bar is answered with "Open
// without".
void TDocsOpening::OpenDefault(const QString& path)
{
    const QString name = FileNameOf(path);
    OpenDocument(FPage.FAlive, path, [this, path, name](const QString& outcome) {
        if (outcome.isEmpty()) {
            FPage.ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral("."), false);
            return;
        }
        WriteLog(QStringLiteral("Documents: could not open ") + name + QStringLiteral(": ") + outcome);
        FPage.ShowStatus(OpenFailedText(name, path, outcome), true);
        // No program has the file: the preview need not leave it alone.
        FPage.PreviewPane().ShowAgainAfterFailedOpen(path);
    });
}

QString TDocsOpening::PasswordKey(const QString& path) const
{
    QString rootId, rel;
    // A file inside a known root is keyed by the root's id and its path within it, so the key does
    // not depend on where the root is. Any other file is keyed by its full path and an empty root
    // id. Reading, saving and forgetting must all use this key, or a saved password would not be
    // found again.
    if (!FPage.Search().PathToRef(path, rootId, rel, false)) {
        rootId.clear();
        rel = path;
    }
    return PasswordKeyOf(rootId, rel);
}

void TDocsOpening::OpenRow(qint32 index)
{
    // The index may be out of date by the time it is used, so it is checked against the list shown
    // now.
    if (index < 0 || index >= FPage.FShown.size())
        return;
    const QString path = FPage.FShown[index];
    // While browsing, a folder row moves the view into that folder and does not go through
    // OpenPath.
    if (FPage.Browsing().IsBrowsedFolder(path)) {
        FPage.Browsing().BrowseTo(path);
        return;
    }
    QString cell;
    const QString sheet = RowSheetCell(index, cell);
    OpenPath(path, false, sheet, cell);
}

// Returns the sheet and fills in the cell for a row of a shown collection. The cell is cleared
// first, so a caller never keeps an old one when the row has none.
QString TDocsOpening::RowSheetCell(qint32 index, QString& cell)
{
    cell.clear();
    if (!FPage.CollShow().CollectionShown() || index < 0 || index >= FPage.FCollSheet.size())
        return {};
    // The two lists are checked separately: a row may have a sheet and no cell entry, and then the
    // cell stays empty.
    if (index < FPage.FCollCell.size())
        cell = FPage.FCollCell[index];
    return FPage.FCollSheet[index];
}

// ---- the password bar -----------------------------------------------------------------------

void TDocsOpening::BuildPasswordBar()
{
    // Has to run before the bar is shown or hidden, because ShowPasswordBar and HidePasswordBar
    // use the label, the edit and the row without checking for null.
    TAskCard* bar = MakeAskPanel(&FPage);
    bar->setObjectName(QStringLiteral("PasswordBar"));
    FPage.FUi.PwBar = bar;
    FPwLabel = WrappedLabel(bar, QStringLiteral("PasswordPrompt"), 12, ThemeTextColor(), false);

    FPwRow = new QWidget(bar);
    FPwRow->setObjectName(QStringLiteral("PasswordRow"));
    FPwRow->setFixedHeight(30);
    auto* row = new QHBoxLayout(FPwRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    FPwEdit = new QLineEdit(FPwRow);
    FPwEdit->setObjectName(QStringLiteral("PasswordEdit"));
    FPwEdit->setFixedWidth(260);
    FPwEdit->setEchoMode(QLineEdit::Password);
    FPwEdit->setPlaceholderText(QStringLiteral("Password"));
    row->addWidget(FPwEdit);
    QPushButton* open = MakeButton(FPwRow, QStringLiteral("Open and remember"), QString(), 28, 120);
    QPushButton* without = MakeButton(FPwRow, QStringLiteral("Open without"),
                                      QStringLiteral("Opens the file the usual way; Excel or Word asks for the password"),
                                      28, 100);
    QPushButton* cancel = MakeButton(FPwRow, QStringLiteral("Cancel"), QString(), 28, 80);
    for (QPushButton* button : {open, without, cancel}) {
        button->setObjectName(button->text());
        row->addWidget(button);
    }
    row->addStretch(1);
    // With the page as context, Qt drops these connections when the page is destroyed.
    QObject::connect(open, &QPushButton::clicked, &FPage, [this] { PwOpenClick(); });
    QObject::connect(without, &QPushButton::clicked, &FPage, [this] { PwWithoutClick(); });
    QObject::connect(cancel, &QPushButton::clicked, &FPage, [this] { HidePasswordBar(); });
    new TKeyTaker(FPwEdit, [this](int key) { return PwEditKeyDown(key); });
}

void TDocsOpening::ShowPasswordBar(const QString& path, const QString& prompt, const QString& sheet,
                                   const QString& cell)
{
    // The bar serves one file at a time, so a new request replaces the one before it. The edit is
    // emptied too, so that text typed for one file cannot be sent to another.
    FPwPath = path;
    FPwSheet = sheet;
    FPwCell = cell;
    FPwLabel->setText(prompt);
    FPwEdit->clear();
    FPage.FUi.PwBar->raise();
    ShowAskPanel(FPage.FUi.PwBar, FPwLabel, FPwRow);
    QPointer<QWidget> bar(FPage.FUi.PwBar);
    QPointer<QLineEdit> edit(FPwEdit);
    // The focus is set from the event queue, after the click or callback that led here has
    // finished. By then the bar may be hidden or deleted, so the pointers are guarded and the
    // state is checked again.
    QMetaObject::invokeMethod(
        &FPage,
        [bar, edit] {
            if (bar && bar->isVisible() && edit && edit->isEnabled())
                edit->setFocus();
        },
        Qt::QueuedConnection);
}

// Clears the file, sheet and cell along with the text. Whoever still needs them must copy them
// before calling this.
void TDocsOpening::HidePasswordBar()
{
    FPwEdit->clear();
    FPwPath.clear();
    FPwSheet.clear();
    FPwCell.clear();
    FPage.FUi.PwBar->hide();
    FPage.FocusSearch();
}

void TDocsOpening::PwOpenClick()
{
    // With nothing typed the bar simply stays open and waits.
    if (FPwPath.isEmpty() || FPwEdit->text().isEmpty())
        return;
    const QString path = FPwPath;
    const QString sheet = FPwSheet;
    const QString cell = FPwCell;
    QString password = FPwEdit->text();
    const QString key = PasswordKey(path);
    const QString name = FileNameOf(path);
    // The values above were copied because this call empties the fields they came from.
    HidePasswordBar();
    // The password is saved before it is tried; in the branch without a sheet, a failed open
    // removes it again.
    SaveFilePassword(key, password);
    FPage.ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral("..."), false);
    if (!sheet.isEmpty()) {
        FPage.DocMenu().OpenAtSheet(path, password, sheet, cell);
    } else {
        StartOpenWithPassword(FPage.FAlive, path, password, [this, path, key, name](const QString& outcome) {
            if (outcome.isEmpty()) {
                FPage.ShowStatus(QStringLiteral("Opened ") + name
                                     + QStringLiteral(". Its password is saved on this computer."),
                                 false);
                return;
            }
            // The failed password is forgotten before the bar returns for the same file, so the
            // next open does not try it as a saved one.
            ForgetFilePassword(key);
            ShowPasswordBar(path, TypedPasswordFailedPrompt(name, outcome), {}, {});
        });
    }
    password.fill(QChar(0));
    password.clear();
}

void TDocsOpening::PwWithoutClick()
{
    // Taken before the bar is hidden, which clears FPwPath; afterwards there would be no file left
    // to open.
    const QString path = FPwPath;
    HidePasswordBar();
    if (!path.isEmpty())
        OpenDefault(path);
}

bool TDocsOpening::PwEditKeyDown(int key)
{
    // Qt reports the main key as Return and the one on the number pad as Enter, so both are
    // accepted.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        PwOpenClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        HidePasswordBar();
        return true;
    }
    return false;
}

// ---- a path whose folder or drive is away ----------------------------------------------------

bool TDocsOpening::GuardOpen(const QString& path)
{
    // True means that the path has been dealt with and the caller must stop; false means go on.
    // Web addresses have no place on disk to check, and while the plug card opens its own file the
    // guard steps aside.
    if (FPage.Plug().OpensItsFile() || path.isEmpty() || IsWebAddress(path))
        return false;
    qint32 offline = OfflineRootIndex(FPage.FOwnSnap.get(), path);
    const bool there = PathExists(path);
    // The root may have gone away since the snapshot was made. Then it is not marked offline yet,
    // and only the missing file gives it away.
    if (offline < 0 && !there) {
        const qint32 missing = MissingRootIndex(FPage.FOwnSnap.get(), path);
        if (missing >= 0) {
            WriteLog(QStringLiteral("Documents: ") + FPage.FOwnSnap->Roots[missing].Path
                     + QStringLiteral(" is not here; keeping its saved files."));
            // The list with the place marked away is copied off the UI thread (a list of a
            // million files takes a while to copy); the places show it when it comes.
            FPage.Reading().SetPlacesOffline({FPage.FOwnSnap->Roots[missing].Id}, true, [this] { FPage.FillPlaces(); });
            // The marked list comes later, so the index is set by hand for this call to ask for
            // the drive at once.
            offline = missing;
        }
    }
    // Tested before the file's own presence: a root marked offline leads to the question even if
    // the path can be reached.
    if (offline >= 0) {
        FPage.Plug().AskToPlugIn(path, offline);
        return true;
    }
    if (there)
        return false;
    const QString name = FileNameOf(path);
    // No root is away, yet the file is missing. If its drive is missing, the message says it is
    // not here now and the file stays listed. Only when the drive is there does the file count as
    // gone and is reported through FileGone.
    const QString drive = MissingDriveOf(path);
    if (!drive.isEmpty()) {
        FPage.ShowStatus(NotHereNowText(name, drive), true);
    } else {
        FPage.ShowStatus(GoneText(name), true);
        FPage.Reading().FileGone(path);
    }
    FPage.FocusSearch();
    return true;
}

}  // namespace pelidor
