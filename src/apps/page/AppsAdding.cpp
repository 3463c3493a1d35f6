// Adding to the apps list and getting what is missing: the ask bar that every question of
// the page uses, programs found by part of their name or picked as a file, websites, and
// the install menu of a catalogue app that is not on this computer.

#include "apps/page/AppsPage.h"
#include "apps/page/AppsAddRules.h"
#include "apps/page/AppsTileArea.h"

#include "apps/AppCatalog.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/index/IndexJobs.h"
#include "look/AskPanel.h"
#include "look/EditText.h"
#include "look/Palette.h"
#include "look/Pointer.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Env.h"
#include "platform/Errors.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cmath>

namespace pelidor {

namespace {

// The section of this computer's settings where AddProgram keeps a new entry's full path under the
// entry's id.
const QString kAppsSection = QStringLiteral("Apps");
// Sizes of the ask row in units, before the page's scale: the widest and the narrowest edit, the
// gap between cells and the height of one line.
constexpr int kAskEditWidth = 380;
constexpr int kAskEditLeast = 60;
constexpr int kAskSpacing = 8;
constexpr int kAskLine = 30;

// Where the picker is Qt's own, its program types hold what has none of their names (an
// executable without an extension): this keeps folders and programs unless every file
// is asked for.
class TProgramFilesOnly final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void ShowAll(bool all)
    {
        FAll = all;
        // Makes the proxy judge its rows again; without it the rows filtered under the former
        // choice would stay as they are.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // A source that is no QFileSystemModel gives no file details to judge by, so its rows all
        // pass.
        if (FAll || !files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        // Folders pass whatever their name, or the user could not go into them to reach a program.
        return info.isDir() || PickerShowsAsProgram(info.fileName(), info.isExecutable());
    }

private:
    bool FAll = false;
};

// The system's picker of a program file: programs by their type, or any file.
QString SystemPickProgram(QWidget* parent, const QString& title, const QString& folder)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setMimeTypeFilters(ProgramMimeFilters());
    auto* programs = new TProgramFilesOnly(&dialog);
    dialog.setProxyModel(programs);
    // The last filter comes from the last type of ProgramMimeFilters. The filterSelected signal
    // carries the filter's text, so that text is what gets compared; value() gives an empty one
    // when there are no filters at all.
    const QString all = dialog.nameFilters().value(dialog.nameFilters().size() - 1);
    QObject::connect(&dialog, &QFileDialog::filterSelected, programs,
                     [programs, all](const QString& filter) { programs->ShowAll(filter == all); });
    // Cancelling gives an empty text, which BrowseForProgram takes as nothing picked.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

// The catalogue's install row of a shown app; null for another app or a row without one.
const TCatalogInstall* InstallRowOf(const TShownApp& app)
{
    if (app.Kind != TAppKind::akCatalog || app.CatIndex < 0 || app.CatIndex >= int(CatalogApps().size()))
        return nullptr;
    const int row = InstallIndex(CatalogApps()[size_t(app.CatIndex)].Key);
    return row < 0 ? nullptr : &CatalogInstalls()[size_t(row)];
}

// The current time as the number of days that FInstallAt holds, from the same clock that dates new
// entries.
double NowDays()
{
    return DaysFromDateTime(CurrentClock()->Now());
}

// The row of the ask bar: the edit (380 units, less when the page is narrow) and the
// buttons on one line; when even a short edit leaves no room for the buttons, the edit
// takes a line of its own above them.
void FitAskRow(const QWidget* page, QWidget* row, QLineEdit* edit)
{
    auto* grid = qobject_cast<QGridLayout*>(row->layout());
    if (!grid)
        return;
    // The scale divides further down, so a value of zero or less is replaced by 1.
    const double scale = UnitScaleAt(page) > 0 ? UnitScaleAt(page) : 1;
    QList<QWidget*> buttons;
    int needed = 0;
    // isHidden() tells whether the button itself was hidden. isVisible() would be false for all of
    // them here, because ShowAsk fits the row before the bar is shown.
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != edit && !child->isHidden()) {
            buttons << child;
            needed += child->minimumWidth() + grid->horizontalSpacing();
        }
    // With scale 1 and buttons that need 264: a page 1000 wide leaves 964 - 264 = 700, cut to an
    // edit of 380; a page 500 wide gives an edit of 200; a page 340 wide leaves only 40, less than
    // 60, so the edit goes on its own line and may use 304.
    const double inner = page->width() - (8 + 24 + 4) * scale;
    const bool oneLine = inner - needed >= kAskEditLeast * scale;
    const double editPixels = oneLine ? inner - needed : inner;
    const int editUnits = int(std::clamp(editPixels / scale, double(kAskEditLeast), double(kAskEditWidth)));
    SetSizeUnits(edit, editUnits, MinimumSizeUnits(edit).height(), editUnits, MaximumSizeUnits(edit).height());
    // The former question may have used the other arrangement, so the widgets leave their cells
    // before they are placed again. They stay children of the row.
    for (QWidget* w : buttons)
        grid->removeWidget(w);
    grid->removeWidget(edit);
    // The column after the last button takes the room that is left.
    const int count = int(buttons.size());
    // With three buttons on one line the edit is in column 0, the buttons are in 1 to 3 and column
    // 4 stretches. On two lines the buttons are in 0 to 2, column 3 stretches and the edit spans
    // all four.
    const int rest = oneLine ? count + 1 : count;
    for (int column = 0; column <= count + 1; ++column)
        grid->setColumnStretch(column, column == rest ? 1 : 0);
    grid->addWidget(edit, 0, 0, 1, oneLine ? 1 : rest + 1, Qt::AlignLeft);
    for (int i = 0; i < count; ++i)
        grid->addWidget(buttons[i], oneLine ? 0 : 1, oneLine ? i + 1 : i);
    // One line is 30 units high, two are 2 * 30 + 8 = 68. The width is left free.
    const int height = oneLine ? kAskLine : 2 * kAskLine + kAskSpacing;
    SetSizeUnits(row, 0, height, QWIDGETSIZE_MAX, height);
}

// A question wraps at words, which may take a line more than its measured width: the bar
// grows so that no line is cut.
void FitAskQuestion(QWidget* bar, QLabel* label, QWidget* row)
{
    // Needs the label's final width, so it runs after ShowAskPanel has placed everything. If the
    // label is 20 high but its wrapped text needs 40, the label grows by 20, the row moves down by
    // 20 and the bar grows by 20.
    label->setWordWrap(true);
    const int extra = label->heightForWidth(label->width()) - label->height();
    if (extra <= 0)
        return;
    label->resize(label->width(), label->height() + extra);
    row->move(row->x(), row->y() + extra);
    bar->resize(bar->width(), bar->height() + extra);
}

}  // namespace

// ---- the ask bar ------------------------------------------------------------------------------

void TAppsPage::BuildAskBar()
{
    // ShowAskPanel places the question and the row: a long question takes as many lines as
    // it needs.
    FAskBar = MakeAskPanel(this);
    FAskLabel = NewLabel(FAskBar, QString(), 12, ThemeTextColor(), false, TLabelForm().Points());
    // Both height limits are lifted so that the label can later be made as tall as its question.
    FAskLabel->setMinimumHeight(0);
    FAskLabel->setMaximumHeight(QWIDGETSIZE_MAX);
    FAskLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FAskRow = new QWidget(FAskBar);
    FAskRow->setFixedHeight(kAskLine);
    auto* line = new QGridLayout(FAskRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kAskSpacing);
    FAskEdit = new QLineEdit(FAskRow);
    FAskEdit->setFixedWidth(kAskEditWidth);
    FAskEdit->setToolTip(QStringLiteral("Enter: OK. Esc: cancel."));
    // The page sees the edit's keys before the edit does; AskEditKeyDown decides what Enter and
    // Esc mean.
    FAskEdit->installEventFilter(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), FAskRow);
    // A fixed width also sets minimumWidth(), which FitAskRow adds up to see whether the buttons
    // fit beside the edit.
    ok->setFixedWidth(int(MeasureTextWidth(QStringLiteral("OK"), 28, 70, false)));
    FAskBrowse = new QPushButton(QStringLiteral("Browse..."), FAskRow);
    FAskBrowse->setFixedWidth(int(MeasureTextWidth(QStringLiteral("Browse..."), 28, 90, false)));
    FAskBrowse->setToolTip(QStringLiteral("Pick the program file yourself"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), FAskRow);
    cancel->setFixedWidth(int(MeasureTextWidth(QStringLiteral("Cancel"), 28, 80, false)));
    // The edit and the buttons from the left; FitAskRow places them for each question.
    line->addWidget(FAskEdit, 0, 0);
    line->addWidget(ok, 0, 1);
    line->addWidget(FAskBrowse, 0, 2);
    line->addWidget(cancel, 0, 3);
    connect(ok, &QPushButton::clicked, this, [this] { AskOkClick(); });
    connect(FAskBrowse, &QPushButton::clicked, this, [this] { AskBrowseClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { AskCancelClick(); });
    FAskBar->hide();
}

void TAppsPage::ShowAsk(const QString& question, const QString& start, std::function<void(const QString&)> done,
                        bool browse)
{
    // One bar serves all questions, so a new question replaces one that is still open, and the
    // former answer function is dropped without being called.
    FAskDone = std::move(done);
    // The label shows plain text, so an "&" stays one "&".
    FAskLabel->setText(question);
    FAskEdit->setText(start);
    // Must come before FitAskRow, which makes room only for the buttons that are not hidden.
    FAskBrowse->setVisible(browse);
    FitAskRow(this, FAskRow, FAskEdit);
    ShowAskPanel(FAskBar, FAskLabel, FAskRow);
    FitAskQuestion(FAskBar, FAskLabel, FAskRow);
    // The focus is set from the event queue, after the click or key that led here has been
    // handled. By then the page may be gone or the bar closed again, hence the checks.
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, alive] {
            if (!self || !alive->IsAlive() || !self->FAskBar->isVisible() || !self->FAskEdit->isVisible())
                return;
            self->FAskEdit->setFocus();
            self->FAskEdit->selectAll();
        },
        Qt::QueuedConnection);
}

QString TAppsPage::AskQuestion() const
{
    // An empty text means that no question is open, also before the bar has been built.
    return FAskBar && FAskBar->isVisible() ? FAskLabel->text() : QString();
}

void TAppsPage::HideAsk()
{
    // Dropping the function here is what makes a cancel silent: whoever still wants to call it
    // must take it out first, as AskOkClick does.
    FAskDone = nullptr;
    if (FAskBar)
        FAskBar->hide();
    FocusSearch();
}

void TAppsPage::AskOkClick()
{
    // The order matters. The function and the text are taken before HideAsk, which clears
    // FAskDone, and the function runs after it, so that a question or message it brings up is not
    // closed again and the focus it sets is not taken away.
    const auto done = std::move(FAskDone);
    const QString answer = FAskEdit->text();
    HideAsk();
    if (done)
        done(answer);
}

void TAppsPage::AskCancelClick()
{
    HideAsk();
}

void TAppsPage::AskBrowseClick()
{
    // Leaves the question unanswered and ignores what was typed; the empty id below means a new
    // program, not a copy for an app already in the list.
    HideAsk();
    BrowseForProgram(QString());
}

// True means that the key was used up here; any other key is left to the edit.
bool TAppsPage::AskEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        AskOkClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        AskCancelClick();
        return true;
    }
    return false;
}

// ---- adding programs and websites ---------------------------------------------------------------

void TAppsPage::AddAppClick()
{
    ShowAsk(AddAppQuestion(), QString(),
            [this](const QString& answer) {
                // A blank answer ends the question without a search. The empty id makes the chosen
                // result a new entry.
                const QString query = answer.trimmed();
                if (!query.isEmpty())
                    StartFind(query, QString());
            },
            true);
}

void TAppsPage::StartFind(const QString& query, const QString& id)
{
    // An empty id looks for a program to add; otherwise it is the id of the app that needs a copy
    // on this computer, and FoundClick acts on that difference.
    const QString q = query.trimmed();
    if (q.isEmpty())
        return;
    // Each search has its own token. The former one is killed, so that a slow answer to an earlier
    // query cannot replace the results of this one.
    if (FFindToken)
        FFindToken->Kill();
    FFindToken = NewAlive();
    // The title is plain text: an "&" of the query stays one "&".
    FTitle->setText(FindLookingTitle(q));
    // Shows an empty list under the "Looking for" title until the answer arrives.
    ShowFound({}, id);
    const IAlivePtr token = FFindToken;
    QPointer<TAppsPage> self(this);
    StartFindPrograms(token, FScan, CurrentSnapshot(), q, [self, token, q](const QList<TFoundProgram>& found) {
        // The answer counts only while the page exists, is still in find mode and has started no
        // newer search.
        if (!self || !self->FFinding || self->FFindToken != token)
            return;
        self->FTitle->setText(FindResultTitle(q, int(found.size()), !self->FFindFor.isEmpty()));
        // While the computer is still being scanned, or before there is a scan, the result may be
        // incomplete, so the user is told that a later search can find more.
        if (self->FScanning || !self->FScan)
            self->ShowStatus(kStillLooking, false);
        self->ShowFound(found, self->FFindFor);
    });
}

void TAppsPage::FoundClick(int index)
{
    if (!FFinding || index < 0 || index >= FFound.size())
        return;
    // Both are copied before find mode is left, so that nothing below depends on what FFound and
    // FFindFor hold afterwards.
    const TFoundProgram found = FFound[index];
    const QString forId = FFindFor;
    LeaveFindMode();
    // No id: the program becomes an entry of its own. With an id it becomes the copy that this app
    // uses, and the list gets no new entry.
    if (forId.isEmpty()) {
        AddProgram(found.Path, found.Name);
        return;
    }
    ShowTiles();
    UseCopy(forId, found.Path);
}

void TAppsPage::AddProgram(const QString& path, const QString& name)
{
    if (!FProfileLoaded) {
        // What is added before the list is read would be lost when it arrives.
        ShowStatus(QStringLiteral("Apps: your list is still being read; add the app again in a moment."), true);
        return;
    }
    // A path that is already shown is not added twice: a hidden app is brought back, and for a
    // visible one the message names its group.
    const int shown = ShownAppOfPath(FApps, path);
    if (shown >= 0) {
        if (FApps[shown].Hidden) {
            SetHidden(shown, false);
            return;
        }
        ShowStatus(FApps[shown].Name + QStringLiteral(" is already in your apps (group ") + FApps[shown].Group +
                       QStringLiteral(")."),
                   false);
        // Needed although the list did not change: FoundClick comes here straight from leaving
        // find mode, without showing the tiles itself.
        RebuildApps();
        return;
    }
    const TAppEntry entry = NewProgramEntry(path, name, CurrentClock()->Now());
    FProfile.Entries << entry;
    // The entry holds the collapsed path, which travels with the list; the full path is this
    // computer's alone. The entry's id ties the two together, so it must be the same in both
    // places.
    WriteComputerValue(kAppsSection, entry.Id, path);
    SaveProfile();
    // A search text left in place could keep the new tile out of view.
    if (!FSearch->text().isEmpty())
        FSearch->clear();
    RebuildApps();
    ShowStatus(QStringLiteral("Added ") + entry.Name + QStringLiteral(" to ") + entry.Group +
                   QStringLiteral(". Right-click it to rename it, move it to another group or add arguments."),
               false);
}

void TAppsPage::BrowseForProgram(const QString& id)
{
    // An empty id adds the picked file as a new program; otherwise the file becomes the copy used
    // by the app with that id.
    const QString folder = ProgramStartFolder([](const QString& f) { return QFileInfo(f).isDir(); }, Env::HomeFolder());
    QString file;
    // The calls with true and false form a pair around the picker. An exception from it is caught
    // in between, so that the second call still comes and the failure ends like a cancel.
    if (FOnDialog)
        FOnDialog(true);
    try {
        const auto& pick = AppsPageSeams().PickProgram;
        // A picker set in the seams takes the place of the system's; both answer with an empty
        // text when nothing was picked.
        file = pick ? pick(window(), kPickProgramTitle, folder) : SystemPickProgram(window(), kPickProgramTitle, folder);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Apps: picking a program: ") + ExceptionMessage(e));
        file.clear();
    }
    if (FOnDialog)
        FOnDialog(false);
    if (!file.isEmpty()) {
        if (!id.isEmpty())
            UseCopy(id, file);
        else
            AddProgram(file, ProgramName(file));
    }
    FocusSearch();
}

void TAppsPage::AddWebClick()
{
    // Two questions follow each other in the same bar, first the address and then the name. The
    // entry is made only after the second, so cancelling either one adds nothing.
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    ShowAsk(AddWebQuestion(), QString(),
            [self, alive](const QString& answer) {
                if (!self || answer.trimmed().isEmpty())
                    return;
                // An empty result means that the text cannot be read as a web address; the user is
                // told and the name is not asked.
                const QString url = NormalizeWebAddress(answer);
                if (url.isEmpty()) {
                    self->ShowStatus(NotAWebsiteAddressText(), true);
                    return;
                }
                // The name is asked once the address's bar has closed.
                QMetaObject::invokeMethod(
                    self,
                    [self, alive, url] {
                        if (!self || !alive->IsAlive())
                            return;
                        // The host is offered as the name, so Enter accepts it; a name that is
                        // cleared ends up as the host too, through NewWebsiteEntry.
                        self->ShowAsk(QStringLiteral("Name for ") + url + QStringLiteral(":"), HostOfAddress(url),
                                      [self, url](const QString& name) {
                                          if (!self)
                                              return;
                                          // Checked when the name is answered, not when the
                                          // questions start, since the list may arrive while they
                                          // are open. An entry added before that would be lost.
                                          if (!self->FProfileLoaded) {
                                              self->ShowStatus(QStringLiteral("Apps: your list is still being read; "
                                                                              "add the website again in a moment."),
                                                               true);
                                              return;
                                          }
                                          const TAppEntry entry = NewWebsiteEntry(url, name, CurrentClock()->Now());
                                          self->FProfile.Entries << entry;
                                          self->SaveProfile();
                                          self->RebuildApps();
                                          self->ShowStatus(QStringLiteral("Added ") + entry.Name +
                                                               QStringLiteral(" to ") + entry.Group + u'.',
                                                           false);
                                      },
                                      false);
                    },
                    Qt::QueuedConnection);
            },
            false);
}

// ---- installs ---------------------------------------------------------------------------------

void TAppsPage::ShowInstallMenu(int index)
{
    if (index < 0 || index >= FApps.size())
        return;
    // Kept in the member because AskWingetInstall opens its confirmation at the same point, after
    // this menu has closed.
    FMenuAt = TileMenuPoint(index);
    if (!FMenu)
        return;
    // Captions, actions and icons are parallel lists. The first row is the app's name as a
    // heading, with no action and an empty icon.
    QStringList captions{FApps[index].Name};
    TPageActions actions{nullptr};
    QList<TMenuIcon> icons{TMenuIcon{}};
    AddInstallItems(index, captions, actions, icons);
    FMenu(captions, actions, FMenuAt, icons);
}

QPointF TAppsPage::TileMenuPoint(int index)
{
    // In find mode the area shows results and not apps, so no tile belongs to the index. The last
    // menu point is then used again, as it is for an app without a tile in the layout.
    const int tile = FFinding ? -1 : int(FTileApp.indexOf(index));
    if (tile < 0 || tile >= FLayout.Tiles.size())
        return FMenuAt;
    const QRect r = FArea->TileRect(tile);
    // The point lies 8 units in from the tile's left edge and 8 up from its bottom, which is 12
    // pixels each at scale 1.5.
    const int in = int(std::lround(8 * FArea->Scale()));
    return QPointF(FArea->mapTo(window(), QPoint(r.left() + in, r.top() + r.height() - in)));
}

void TAppsPage::AddInstallItems(int index, QStringList& captions, TPageActions& actions, QList<TMenuIcon>& icons)
{
    if (index < 0 || index >= FApps.size())
        return;
    const TShownApp& app = FApps[index];
    const QString id = app.Id;
    // Its name finds its desktop entry, package and programs here; the catalogue's file
    // name is often another system's ("7zFM").
    const QString query = app.Name;
    QPointer<TAppsPage> self(this);
    // Each entry finds the app again by its id when it is chosen.
    const auto onApp = [self, id](std::function<void(TAppsPage& page, int index)> act) {
        // The menu may stay open while the list is rebuilt, so the index is looked up when the row
        // is chosen: an app that moved from 5 to 3 is acted on at 3, and one that is gone is left
        // alone.
        return [self, id, act] {
            if (!self)
                return;
            const int now = IndexOfApp(self->FApps, id);
            if (now >= 0)
                act(*self, now);
        };
    };
    for (const TInstallItem& item : InstallItems(app.CatIndex, PackageInstaller()->Available())) {
        captions << item.Caption;
        icons << TMenuIcon{};
        // Every case must add exactly one action. A case without one would shift the actions of
        // the rows below it against their captions.
        switch (item.Do) {
        case TInstallDo::None:
            actions << nullptr;
            break;
        case TInstallDo::DownloadPage:
            actions << onApp([](TAppsPage& page, int i) { page.OpenDownloadPage(i); });
            break;
        case TInstallDo::Winget:
            actions << onApp([](TAppsPage& page, int i) { page.AskWingetInstall(i); });
            break;
        case TInstallDo::Find:
            // Passing the id on makes a chosen result the copy for this app instead of a new
            // entry.
            actions << onApp([query](TAppsPage& page, int i) { page.StartFind(query, page.FApps[i].Id); });
            break;
        case TInstallDo::Browse:
            actions << onApp([](TAppsPage& page, int i) { page.BrowseForProgram(page.FApps[i].Id); });
            break;
        }
    }
}

void TAppsPage::OpenDownloadPage(int index)
{
    if (index < 0 || index >= FApps.size())
        return;
    const TCatalogInstall* install = InstallRowOf(FApps[index]);
    if (!install || install->Url.trimmed().isEmpty())
        return;
    // Copied because the answer comes later, when the index may belong to another app.
    const QString name = FApps[index].Name;
    ShowStatus(QStringLiteral("Opening the download page of ") + name + QStringLiteral("..."), false);
    QPointer<TAppsPage> self(this);
    AppsPageSeams().Start(
        FAlive, install->Url.trimmed(), QString(), QString(), false,
        [self, name](const QString& outcome) {
            if (!self)
                return;
            // A text that is not empty says why the page did not open; only after a success is the
            // time noted in FInstallAt.
            if (!outcome.isEmpty()) {
                self->ShowStatus(QStringLiteral("Could not open the download page of ") + name + QStringLiteral(": ") +
                                     outcome,
                                 true);
                return;
            }
            self->ShowStatus(QStringLiteral("Opened the download page of ") + name +
                                 QStringLiteral(" in your browser. After installing it, click Look for apps again."),
                             false);
            self->FInstallAt = NowDays();
        },
        WebAddressPrefixes());
}

void TAppsPage::AskWingetInstall(int index)
{
    if (!FMenu || index < 0 || index >= FApps.size())
        return;
    const TCatalogInstall* install = InstallRowOf(FApps[index]);
    if (!install || install->Winget.trimmed().isEmpty())
        return;
    const QString id = FApps[index].Id;
    const QString name = FApps[index].Name;
    // The same trimmed id is shown in the question, written to the log and handed to the
    // installer.
    const QString package = install->Winget.trimmed();
    QStringList captions;
    for (const QString& line : WingetQuestion(name, package))
        captions << line;
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    const auto start = [self, alive, id, name, package] {
        // The app may have left the list while the question was open; nothing is installed then.
        if (!self || IndexOfApp(self->FApps, id) < 0)
            return;
        self->ShowStatus(QStringLiteral("Starting winget to install ") + name + QStringLiteral("..."), false);
        WriteLog(QStringLiteral("Apps: winget ") + WingetArgs(package));
        // The installer runs on a thread of its own, so that the page does not wait for it. The
        // page pointer is only carried along there and is first looked at in DeliverToUi's
        // function. An exception becomes the outcome text, so both kinds of failure are reported
        // in the same way.
        RunOnThread(QStringLiteral("Apps"), [self, alive, name, package] {
            QString outcome;
            try {
                outcome = PackageInstaller()->Install(package);
            } catch (const std::exception& e) {
                outcome = ExceptionMessage(e);
            }
            DeliverToUi(alive, [self, name, outcome] {
                if (!self)
                    return;
                if (!outcome.isEmpty()) {
                    self->ShowStatus(QStringLiteral("Could not start winget for ") + name + QStringLiteral(": ") +
                                         outcome,
                                     true);
                    return;
                }
                self->ShowStatus(QStringLiteral("winget is installing ") + name +
                                     QStringLiteral(" in its own window. When it is done, close that window; "
                                                    "Pelidorion then looks for the app again."),
                                 false);
                // Reached only with an empty outcome, which means that winget was started, not
                // that the app is installed already.
                self->InstallStarted();
            });
        });
    };
    // In the order of WingetQuestion's lines: the question and the command do nothing, the third
    // row starts the install and the fourth only gives the focus back.
    const TPageActions actions{nullptr, nullptr, start, [self] {
                                   if (self)
                                       self->FocusSearch();
                               }};
    FMenu(captions, actions, FMenuAt, {});
}

}  // namespace pelidor
