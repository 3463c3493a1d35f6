// Opening documents from the Documents page: the one entry (OpenPath) with its guards,
// opening at once with a saved password or the usual program, the password bar, and the
// check of a path whose folder or drive is away before anything opens or shows.

#include "documents/page/DocsPage.h"

#include "computers/ChecklistRuns.h"
#include "core/Basics.h"
#include "documents/open/DocOpen.h"
#include "documents/open/OfficeFiles.h"
#include "documents/open/SheetLinks.h"
#include "documents/page/opening/DocsOpenWidgets.h"
#include "documents/page/DocsPageWidgets.h"
#include "look/AskPanel.h"
#include "look/Pointer.h"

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

void TDocsPage::OpenPath(const QString& path, bool force, const QString& sheet, const QString& cell)
{
    if (path.isEmpty())
        return;
    switch (OpenKindOf(path, IsFolderItem(path))) {
    case TOpenKind::Checklist:
        OpenChecklist(ChecklistIdOfKey(path));
        return;
    case TOpenKind::Shortcut:
        OpenShortcut(ComputersRefKey(path));
        return;
    case TOpenKind::WebLink:
        OpenWebLink(WebLinkRefId(path));
        return;
    case TOpenKind::Folder:
        OpenFolder(path);
        return;
    case TOpenKind::File:
        break;
    }
    if (GuardForeignLauncher(path) || GuardOpen(path))
        return;
    ReleasePreviews(path);

    const QString name = FileNameOf(path);
    if (!PassOpenGuard(FOpenGuard, path, TickCount(), FOpenGuardMs, force)) {
        WriteLog(QStringLiteral("Documents: a second click on the same file within the guard time: ignored."));
        ShowStatus(BeingOpenedText(name), false);
        FocusSearch();
        return;
    }
    if (!sheet.isEmpty() && IsWorkbookFile(path)) {
        OpenNow(path, sheet, cell);
        return;
    }
    const bool web = IsWebAddress(path);
    if (!force && !web) {
        const quint64 window = FileWindowDoor().Find(name);
        if (window != 0) {
            WriteLog(QStringLiteral("Documents: the file is open already; its window was brought forward."));
            FileWindowDoor().Activate(window);
            ShowStatus(OpenAlreadyText(name), false);
            return;
        }
    }
    if (force || web || PasswordAppOf(path) != TPasswordApp::paNone || SkipsInUseCheck(path)) {
        OpenNow(path);
        return;
    }
    StartCheckInUse(FAlive, path, [this, path, name](bool inUse) {
        if (!inUse) {
            OpenNow(path);
            return;
        }
        WriteLog(QStringLiteral("Documents: not opened twice: the file is open in another program."));
        ShowStatus(InUseText(name), false);
        FocusSearch();
    });
}

void TDocsPage::OpenNow(const QString& path, const QString& sheet, const QString& cell)
{
    if (path.isEmpty())
        return;
    const QString name = FileNameOf(path);
    ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral("..."), false);
    NoteOpened(path);
    if (!sheet.isEmpty() && IsWorkbookFile(path)) {
        OpenAtSheet(path, SavedFilePassword(PasswordKey(path)), sheet, cell);
        return;
    }
    // Without automation Excel and Word ask for the password themselves: no bar that can
    // only fail.
    if (IsWebAddress(path) || PasswordAppOf(path) == TPasswordApp::paNone || !OfficeAutomationAvailable()) {
        OpenDefault(path);
        return;
    }
    const QString saved = SavedFilePassword(PasswordKey(path));
    if (!saved.isEmpty()) {
        StartOpenWithPassword(FAlive, path, saved, [this, path, name](const QString& outcome) {
            if (outcome.isEmpty())
                ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(" with its saved password."), false);
            else
                ShowPasswordBar(path, SavedPasswordFailedPrompt(name, outcome), {}, {});
        });
        return;
    }
    StartCheckProtected(FAlive, path, [this, path, name](bool isProtected) {
        if (isProtected)
            ShowPasswordBar(path, HasPasswordPrompt(name), {}, {});
        else
            OpenDefault(path);
    });
}

void TDocsPage::OpenDefault(const QString& path)
{
    const QString name = FileNameOf(path);
    OpenDocument(FAlive, path, [this, name](const QString& outcome) {
        if (outcome.isEmpty())
            ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral("."), false);
        else
            ShowStatus(QStringLiteral("Could not open ") + name + QStringLiteral(": ") + outcome, true);
    });
}

QString TDocsPage::PasswordKey(const QString& path) const
{
    QString rootId, rel;
    if (!PathToRef(path, rootId, rel, false)) {
        rootId.clear();
        rel = path;
    }
    return PasswordKeyOf(rootId, rel);
}

void TDocsPage::OpenRow(qint32 index)
{
    if (index < 0 || index >= FShown.size())
        return;
    const QString path = FShown[index];
    if (IsBrowsedFolder(path)) {
        BrowseTo(path);
        return;
    }
    QString cell;
    const QString sheet = RowSheetCell(index, cell);
    OpenPath(path, false, sheet, cell);
}

QString TDocsPage::RowSheetCell(qint32 index, QString& cell)
{
    cell.clear();
    if (!CollectionShown() || index < 0 || index >= FCollSheet.size())
        return {};
    if (index < FCollCell.size())
        cell = FCollCell[index];
    return FCollSheet[index];
}

// ---- the password bar -----------------------------------------------------------------------

void TDocsPage::BuildPasswordBar()
{
    TAskCard* bar = MakeAskPanel(this);
    bar->setObjectName(QStringLiteral("PasswordBar"));
    FPwBar = bar;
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
    connect(open, &QPushButton::clicked, this, [this] { PwOpenClick(); });
    connect(without, &QPushButton::clicked, this, [this] { PwWithoutClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { HidePasswordBar(); });
    new TKeyTaker(FPwEdit, [this](int key) { return PwEditKeyDown(key); });
}

void TDocsPage::ShowPasswordBar(const QString& path, const QString& prompt, const QString& sheet, const QString& cell)
{
    FPwPath = path;
    FPwSheet = sheet;
    FPwCell = cell;
    FPwLabel->setText(prompt);
    FPwEdit->clear();
    FPwBar->raise();
    ShowAskPanel(FPwBar, FPwLabel, FPwRow);
    QPointer<QWidget> bar(FPwBar);
    QPointer<QLineEdit> edit(FPwEdit);
    QMetaObject::invokeMethod(
        this,
        [bar, edit] {
            if (bar && bar->isVisible() && edit && edit->isEnabled())
                edit->setFocus();
        },
        Qt::QueuedConnection);
}

void TDocsPage::HidePasswordBar()
{
    FPwEdit->clear();
    FPwPath.clear();
    FPwSheet.clear();
    FPwCell.clear();
    FPwBar->hide();
    FocusSearch();
}

void TDocsPage::PwOpenClick()
{
    if (FPwPath.isEmpty() || FPwEdit->text().isEmpty())
        return;
    const QString path = FPwPath;
    const QString sheet = FPwSheet;
    const QString cell = FPwCell;
    QString password = FPwEdit->text();
    const QString key = PasswordKey(path);
    const QString name = FileNameOf(path);
    HidePasswordBar();
    SaveFilePassword(key, password);
    ShowStatus(QStringLiteral("Opening ") + name + QStringLiteral("..."), false);
    if (!sheet.isEmpty()) {
        OpenAtSheet(path, password, sheet, cell);
    } else {
        StartOpenWithPassword(FAlive, path, password, [this, path, key, name](const QString& outcome) {
            if (outcome.isEmpty()) {
                ShowStatus(QStringLiteral("Opened ") + name + QStringLiteral(". Its password is saved on this computer."),
                           false);
                return;
            }
            ForgetFilePassword(key);
            ShowPasswordBar(path, TypedPasswordFailedPrompt(name, outcome), {}, {});
        });
    }
    password.fill(QChar(0));
    password.clear();
}

void TDocsPage::PwWithoutClick()
{
    const QString path = FPwPath;
    HidePasswordBar();
    if (!path.isEmpty())
        OpenDefault(path);
}

bool TDocsPage::PwEditKeyDown(int key)
{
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

bool TDocsPage::GuardOpen(const QString& path)
{
    if (FPlugOpening || path.isEmpty() || IsWebAddress(path))
        return false;
    qint32 offline = OfflineRootIndex(FOwnSnap.get(), path);
    const bool there = QFileInfo::exists(path);
    if (offline < 0 && !there) {
        const qint32 missing = MissingRootIndex(FOwnSnap.get(), path);
        if (missing >= 0) {
            auto marked = std::make_unique<TDocSnapshot>(*FOwnSnap);
            marked->Roots[missing].Offline = true;
            FOwnSnap = MakeSnapshotRef(std::move(marked));
            WriteLog(QStringLiteral("Documents: ") + FOwnSnap->Roots[missing].Path
                     + QStringLiteral(" is not here; keeping its saved files."));
            FillPlaces();
            offline = missing;
        }
    }
    if (offline >= 0) {
        AskToPlugIn(path, offline);
        return true;
    }
    if (there)
        return false;
    const QString name = FileNameOf(path);
    const QString drive = MissingDriveOf(path);
    if (!drive.isEmpty()) {
        ShowStatus(NotHereNowText(name, drive), true);
    } else {
        ShowStatus(GoneText(name), true);
        FileGone(path);
    }
    FocusSearch();
    return true;
}

}  // namespace pelidor
