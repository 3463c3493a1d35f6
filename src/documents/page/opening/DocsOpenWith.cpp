// Opening a document with a chosen program: the remembered programs per file type, the
// "Open with" menu of the programs the desktop lists, picking any installed program or
// program file, and the drop panel that opens beside a row's picture.
//
// The drop panel lies over the page on a transparent cover that closes it at the next press
// outside it. Its rows and the cover act after the click has ended (queued), and a program
// list that arrives for a panel closed or opened again meanwhile is dropped by its token.

#include "documents/page/DocsPage.h"

#include "app/shell/Desktop.h"
#include "core/Basics.h"
#include "documents/open/DesktopEntries.h"
#include "documents/open/DocOpen.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpenWithRules.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/DocsRowIcons.h"
#include "look/Zoom.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/reading/DocsReading.h"

#include <QCollator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace pelidor {

using namespace docs;

namespace {

// A widget that runs a function when the mouse is pressed (the cover, which keeps the size
// of the page) or released over it (a drop row).
class TPressArea final : public QFrame {
public:
    // The two uses differ in more than the moment they act: only the cover (onRelease false)
    // watches its parent for size changes, since a drop row gets its size from the panel's layout.
    TPressArea(QWidget* parent, bool onRelease, std::function<void()> act)
        : QFrame(parent), FOnRelease(onRelease), FAct(std::move(act))
    {
        if (!onRelease)
            parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Returning false lets the page go on to handle its own resize; the filter only looks on.
        return false;
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps it from passing on to the parent, and makes this widget the
        // one that Qt sends the matching release to.
        event->accept();
        if (!FOnRelease && FAct)
            FAct();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // Qt delivers the release to the widget that was pressed, even when the pointer has moved
        // off it. The rect check therefore lets a user cancel a row by dragging away before
        // letting go.
        if (FOnRelease && FAct && rect().contains(event->position().toPoint()))
            FAct();
    }

private:
    bool FOnRelease;
    std::function<void()> FAct;
};

// The installed programs that open a file, by name (desktop entries whose command takes one).
QList<TAppChoice> InstalledPrograms()
{
    QList<TAppChoice> apps;
    for (const TDesktopFile& file : DesktopEntryFiles()) {
        // Each call reads and parses the desktop entries anew, so a program installed since the
        // last call is found without any cache to refresh.
        const TDesktopEntry entry = ParseDesktopEntry(ReadSmallFile(file.Path));
        if (!entry.Application || entry.Hidden || entry.Terminal)
            continue;
        QStringList command;
        QString error;
        // The command is built here only to test the entry and is then thrown away. An entry is
        // dropped when no command comes out of it or when the command's first word leads to no
        // program on this computer.
        if (!ExecArguments(entry, file.Path, QStringLiteral("%f"), command, error)
            || ResolveProgram(command.first()).isEmpty())
            continue;
        // The name falls back in three steps: the localised name, the plain name, then the entry's
        // file name without its suffix, so a row is not left blank by an entry with blank names.
        const QString name = entry.LocalName.trimmed().isEmpty() ? entry.Name.trimmed() : entry.LocalName.trimmed();
        apps.append({name.isEmpty() ? QFileInfo(file.Path).completeBaseName() : name, file.Path});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable, so entries with equal names keep the order in which DesktopEntryFiles
    // gave them, and the menu does not change between calls on the same list.
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const TAppChoice& a, const TAppChoice& b) { return collator.compare(a.Name, b.Name) < 0; });
    return apps;
}

}  // namespace

// ---- opening with a program ----------------------------------------------------------------------

void TDocsDocMenu::OpenWithApp(const QString& path, const QString& exe, const QString& name, bool remember)
{
    // GuardOpen returns true when it has dealt with the path itself, by a message or by asking for
    // the drive, so nothing more may happen here. It comes last in the condition because it has
    // such effects, and the two empty checks have none.
    if (path.isEmpty() || exe.isEmpty() || FPage.Opening().GuardOpen(path))
        return;
    // The preview lets go of the file before the other program gets it.
    FPage.PreviewPane().ReleasePreviews(path);
    // This has to come before NoteOpened, or the new entry would wait for some later save of the
    // profile. It also comes before the outcome is known, so the entry does not depend on the
    // program starting.
    if (remember)
        RememberProgram(FPage.FProfile->OpenWith, path, exe, name, LocateProgram, CollapseEnvPath);  // NoteOpened saves
    const QString file = FileNameOf(path);
    FPage.ShowStatus(OpeningWithText(file, name), false);
    FPage.NoteOpened(path);
    // The answer comes through a callback, so the file name and program name are captured by
    // value. An empty outcome means success; otherwise it holds the reason, which goes into the
    // message.
    OpenWithExe(FPage.FAlive, exe, path, [this, file, name](const QString& outcome) {
        if (outcome.isEmpty())
            FPage.ShowStatus(OpenedWithText(file, name), false);
        else
            FPage.ShowStatus(CouldNotOpenWithText(file, name, outcome), true);
    });
}

// The action owns copies of its three texts because it runs long after the loop that built the
// menu or panel has ended. It can pass true for remembering even for a known program, since
// RememberProgram skips one that is listed already.
std::function<void()> TDocsDocMenu::OpenWithAction(const QString& path, const QString& exe, const QString& name)
{
    return [this, path, exe, name] { OpenWithApp(path, exe, name, true); };
}

// The stored path is looked up when the action runs, not when it is made, so a program removed or
// installed in between is judged by its present state. Nothing is remembered again, as the entry
// came from the remembered list.
std::function<void()> TDocsDocMenu::RememberedAction(const QString& path, const QString& stored, const QString& name)
{
    return [this, path, stored, name] {
        const QString exe = LocateProgram(stored);
        if (exe.isEmpty())
            FPage.ShowStatus(ProgramNotHereText(name, stored), true);
        else
            OpenWithApp(path, exe, name, false);
        FPage.FocusSearch();
    };
}

// Captions and actions run in parallel, so an entry added to one needs its partner in the other.
// With two programs the captions are heading, first, second and the find entry, and the actions
// are null, first, second and the picker. A null action marks a line that does nothing.
void TDocsDocMenu::ShowAppsMenu(const QString& path, const QList<TAppChoice>& apps, const QPoint& at)
{
    if (path.isEmpty())
        return;
    const QStringList captions = AppsMenuCaptions(FileNameOf(path), apps);
    TPageActions actions{nullptr};
    QList<TMenuIcon> icons{TMenuIcon()};
    for (const TAppChoice& app : apps) {
        actions << OpenWithAction(path, app.ExePath, app.Name);
        icons << TMenuIcon::OfPicture(AppIcon(app.ExePath, app.ExePath));
    }
    // With no programs AppsMenuCaptions puts in one line saying so; this null action keeps the
    // find entry lined up with its own action.
    if (apps.isEmpty()) {
        actions << nullptr;
        icons << TMenuIcon();
    }
    // The picker is itself a menu, so it is put off until this menu's click has been dealt with.
    actions << [this, path, at] { FPage.Later([this, path, at] { PickProgram(path, at); }); };
    ShowPageMenu(captions, actions, at, icons);
}

void TDocsDocMenu::PickProgram(const QString& path, const QPoint& at)
{
    if (path.isEmpty())
        return;
    QStringList captions{PickProgramCaption(FileNameOf(path)) + QLatin1Char(':')};
    TPageActions actions{nullptr};
    QList<TMenuIcon> icons{TMenuIcon()};
    for (const TAppChoice& app : InstalledPrograms()) {
        captions << QStringLiteral("   ") + app.Name;
        actions << OpenWithAction(path, app.ExePath, app.Name);
        icons << TMenuIcon::OfPicture(AppIcon(app.ExePath, app.ExePath));
    }
    captions << kBrowseProgram;
    actions << [this, path] { FPage.Later([this, path] { BrowseProgram(path); }); };
    icons << TMenuIcon();
    // Without a menu host there is nothing to show the list in, so the file dialog takes over. A
    // null point, which in Qt is exactly (0, 0), stands for no position and puts the menu at the
    // centre of the page.
    if (FPage.FHost.Menu || FPage.FHost.TextMenu)
        ShowPageMenu(captions, actions, at.isNull() ? FPage.mapToGlobal(FPage.rect().center()) : at, icons);
    else
        BrowseProgram(path);
}

void TDocsDocMenu::BrowseProgram(const QString& path)
{
    const QString caption = PickProgramCaption(FileNameOf(path));
    // The host is told before and after the dialog. The catch below matters for that: a picker
    // that throws a standard exception still reaches the closing call, and then counts as nothing
    // picked.
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(true);
    QString program;
    try {
        program = PickProgramSeam()(&FPage, caption, QStringLiteral("/usr/bin"));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Documents: the dialog \"") + caption + QStringLiteral("\" failed: ") +
                 QString::fromUtf8(e.what()));
        program.clear();
    }
    if (FPage.FHost.Dialog)
        FPage.FHost.Dialog(false);
    // A cancelled dialog and a failed one end alike: no message, nothing remembered, and the
    // keyboard back in the search box.
    if (program.trimmed().isEmpty()) {
        FPage.FocusSearch();
        return;
    }
    const QFileInfo info(program);
    // The dialog's filter lets every file through, so folders and files without the execute
    // permission are turned away here, before the choice could be remembered.
    if (!info.isFile() || !info.isExecutable()) {
        FPage.ShowStatus(info.fileName() + QStringLiteral(" is not a program that can be started."), true);
        FPage.FocusSearch();
        return;
    }
    OpenWithApp(path, program, ProgramDescription(program), true);
}

// Returns a reference to one function object shared by the whole process, so assigning to it
// replaces the dialog for every later call. A replacement must return an empty text for a
// cancelled choice, as QFileDialog does.
std::function<QString(QWidget*, const QString&, const QString&)>& TDocsDocMenu::PickProgramSeam()
{
    static std::function<QString(QWidget*, const QString&, const QString&)> pick =
        [](QWidget* parent, const QString& caption, const QString& folder) {
            return QFileDialog::getOpenFileName(parent, caption, folder, QStringLiteral("Programs (*)"));
        };
    return pick;
}

// The key decides what shares a picture: a program's path stands for itself, "*.pdf" for the usual
// program of that type, and "<folder>" for all folders, so the first folder asked for supplies the
// picture of the rest. The pointer belongs to the cache; callers must not delete it.
const QPixmap* TDocsDocMenu::AppIcon(const QString& key, const QString& path)
{
    const QString lower = key.toLower();
    auto found = FAppIcons.constFind(lower);
    if (found == FAppIcons.constEnd()) {
        QPixmap icon;
        try {
            if (lower == QStringLiteral("<folder>"))
                icon = ShellIconBitmap(path, 32, true);
            else if (IsDesktopEntryFile(path))
                icon = DesktopOwnIcon(path, 32);
            // A desktop entry without a picture of its own falls back to the general icon for its
            // path. The folder key is left out, as its lookup was the general one already.
            if (icon.isNull() && lower != QStringLiteral("<folder>"))
                icon = ShellIconBitmap(path, 32, false);
        } catch (const std::exception&) {
            icon = QPixmap();
        }
        // A failed lookup is stored too, as a null picture, so the same key is not searched again
        // each time the panel is filled.
        found = FAppIcons.insert(lower, std::make_shared<const QPixmap>(icon));
    }
    return (*found)->isNull() ? nullptr : found->get();
}

// ---- the drop panel --------------------------------------------------------------------------------

void TDocsDocMenu::ShowAppDrop(const QString& path, const QPoint& at)
{
    // Closing first ends the token of an earlier opening, so its program list cannot land in this
    // one. It also means that an empty path closes an open panel.
    HideAppDrop();
    if (path.isEmpty())
        return;
    FDropPath = path;
    FDropAt = at;
    // The remembered programs are found at once and shown right away; the others follow when the
    // list arrives, and FDropLoading keeps a waiting line in their place until then.
    FDropKnown = KnownPrograms(FPage.FProfile->OpenWith, DocTypeOfPath(path), LocateProgram);
    FDropOthers.clear();
    FDropLoading = true;
    // The cover and panel are made at the first opening and only hidden afterwards. Both are
    // children of the page, which deletes them.
    if (!FAppCover) {
        FAppCover = new TPressArea(&FPage, false, [this] { AppCoverDown(); });
        FAppCover->setObjectName(QStringLiteral("AppCover"));
        FAppCover->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        auto* drop = new QFrame(&FPage);
        drop->setObjectName(QStringLiteral("AppDrop"));
        drop->setStyleSheet(QStringLiteral("QFrame#AppDrop { background: %1; border: 1px solid %2; border-radius: 4px; }")
                                .arg(ColorToHex(ThemePopupColor()), ColorToHex(ThemeLineColor())));
        auto* rows = new QVBoxLayout(drop);
        rows->setContentsMargins(4, 4, 4, 4);
        rows->setSpacing(0);
        FAppDrop = drop;
    }
    FAppCover->setGeometry(FPage.rect());
    FAppCover->show();
    // The cover is raised first and the panel after it. The other way round the cover would lie
    // over the rows and every press on one would just close the panel.
    FAppCover->raise();
    FAppDrop->show();
    FAppDrop->raise();
    FillAppDrop();

    FAppToken = NewAlive();
    const IAlivePtr token = FAppToken;
    StartListApps(token, path, [this, token](const QList<TAppChoice>& apps) {
        // Each opening has its own token, and HideAppDrop leaves none, so a late list matches
        // neither a closed panel nor a newer one. Without this check it would be sorted against
        // another file's known programs.
        if (token != FAppToken || !AppDropShown())
            return;
        FDropOthers = OtherPrograms(apps, FDropKnown);
        FDropLoading = false;
        FillAppDrop();
    });
}

// Rebuilds all rows from FDropPath, FDropKnown, FDropOthers and FDropLoading. It runs twice for a
// normal opening, once with the waiting line and once with the full list, and places the panel
// anew each time because its size changes.
void TDocsDocMenu::FillAppDrop()
{
    if (!FAppDrop)
        return;
    FAppDrop->setUpdatesEnabled(false);
    auto* rows = static_cast<QVBoxLayout*>(FAppDrop->layout());
    // takeAt hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Row tags are indexes into FDropActions, so the actions must be emptied together with the
    // rows they belong to.
    FDropActions.clear();
    FDropTexts.clear();
    const QString path = FDropPath;
    const QString name = FileNameOf(path);
    const QString heading = DropHeading(name);
    double want = MeasureTextWidth(heading, 0, 0, true);
    int rowCount = 0;
    int lines = 0;
    const auto add = [&](const QString& text, const QPixmap* icon, std::function<void()> action, bool header) {
        AddDropRow(text, icon, std::move(action), header);
        ++rowCount;
    };
    // A web address has no folder to show, so its panel starts at the heading, without the
    // separator line.
    if (!IsWebAddress(path)) {
        const QString folder = QFileInfo(path).path();
        add(
            kOpenFileLocation, AppIcon(QStringLiteral("<folder>"), folder),
            [this, path] { FPage.Reading().ShowInFolder(path); }, false);
        AddDropLine();
        ++lines;
    }
    add(heading, nullptr, nullptr, true);
    // The forced open skips the search for a window that has the file already and the check
    // whether another program uses it.
    add(kUsualProgram, AppIcon(QStringLiteral("*") + DocTypeOfPath(path), path),
        [this, path] { FPage.Opening().OpenPath(path, true); }, false);
    for (const QList<TAppChoice>* group : {&FDropKnown, &FDropOthers})
        for (const TAppChoice& app : *group) {
            add(app.Name, AppIcon(app.ExePath, app.ExePath), OpenWithAction(path, app.ExePath, app.Name), false);
            want = std::max(want, MeasureTextWidth(app.Name, 0, 0, false));
        }
    if (FDropLoading)
        add(kLookingUpOthers, nullptr, nullptr, true);
    // FDropAt is read when the row is clicked; it is still set then, because closing the panel
    // does not clear it.
    add(kFindTheApp, nullptr, [this, path] { PickProgram(path, FDropAt); }, false);
    want = std::max(want, MeasureTextWidth(kFindTheApp, 0, 0, false));
    rows->addStretch(1);

    // The placing rules work in page units, so pixels are divided by the zoom and the result is
    // turned back at the end. At a zoom of 1.5 a page 1200 pixels wide counts as 800 units. A zoom
    // of zero or less is taken as 1 to keep the division valid.
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    const QSizeF page(FPage.width() / scale, FPage.height() / scale);
    // For a local file with one known program and the list still loading there are six rows and
    // one line: 8 + 6 * 36 + 9 = 233 units high.
    const QSizeF size(DropPanelWidth(want, page.width()), DropPanelHeight(rowCount, lines));
    const QPointF at = QPointF(FPage.mapFromGlobal(FDropAt)) / scale;
    const QRectF place = PlaceDropPanel(at, size, page);
    FAppDrop->setGeometry(ToPixels(place.x()), ToPixels(place.y()), ToPixels(place.width()), ToPixels(place.height()));
    FAppDrop->setUpdatesEnabled(true);
}

void TDocsDocMenu::AddDropRow(const QString& text, const QPixmap* icon, std::function<void()> action, bool header)
{
    // The tag is the index the action is about to get, so it must be taken before the append. Rows
    // without an action get -1, which DropRowClick ignores.
    const int tag = action ? int(FDropActions.size()) : -1;
    if (action)
        FDropActions << std::move(action);
    FDropTexts << text;
    auto* row = new TPressArea(FAppDrop, true, [this, tag] { DropRowClick(tag); });
    row->setObjectName(QStringLiteral("DropRow"));
    row->setProperty("tag", tag);
    row->setFixedHeight(int(kDropRowHeight));
    const QString fill = ColorToHex(ThemePopupColor());
    if (tag >= 0) {
        row->setCursor(Qt::PointingHandCursor);
        row->setAttribute(Qt::WA_Hover);
        const QColor wash = ToQColor(ThemeAccentWashColor());
        row->setStyleSheet(QStringLiteral("QFrame#DropRow { background: %1; border: none; border-radius: 3px; }"
                                          "QFrame#DropRow:hover { background: rgba(%2, %3, %4, %5); }")
                               .arg(fill)
                               .arg(wash.red())
                               .arg(wash.green())
                               .arg(wash.blue())
                               .arg(wash.alpha()));
    } else {
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->setStyleSheet(
            QStringLiteral("QFrame#DropRow { background: %1; border: none; border-radius: 3px; }").arg(fill));
    }
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(8);
    auto* picture = new QLabel(row);
    // The width stays 24 even without a picture, so the texts of all rows begin at the same place.
    picture->setFixedWidth(24);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (icon)
        picture->setPixmap(icon->scaled(ToPixels(24), ToPixels(24), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    line->addWidget(picture);
    auto* label = new TFitLabel(text, row);
    label->setObjectName(QStringLiteral("DropText"));
    // File and program names may contain characters such as < or &; as plain text they are shown
    // as they are and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(ColorToHex(header ? ThemeMutedTextColor() : ThemeTextColor())));
    line->addWidget(label, 1);
    static_cast<QVBoxLayout*>(FAppDrop->layout())->addWidget(row);
}

// Adds neither an action nor a text, so row tags and AppDropTexts are not shifted by it. The
// caller counts it apart from the rows, because its height differs.
void TDocsDocMenu::AddDropLine()
{
    auto* box = new QWidget(FAppDrop);
    box->setFixedHeight(int(kDropLineHeight));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ColorToHex(ThemeLineColor())));
    layout->addWidget(line);
    static_cast<QVBoxLayout*>(FAppDrop->layout())->addWidget(box);
}

void TDocsDocMenu::DropRowClick(int tag)
{
    if (tag < 0 || tag >= FDropActions.size())
        return;
    // The action is copied out now: a program list arriving before the queued call runs would
    // refill the panel and empty FDropActions. The wait is needed as well, since this is called
    // from inside the row's own mouse handler.
    std::function<void()> action = FDropActions[tag];
    FPage.Later([this, action] {
        // The panel and its cover go first, so a menu, dialog or message from the action does not
        // appear beneath them.
        HideAppDrop();
        action();
        FPage.FocusSearch();
    });
}

void TDocsDocMenu::AppCoverDown()
{
    FPage.Later([this] {
        HideAppDrop();
        FPage.FocusSearch();
    });
}

// May be called when nothing is open. The rows and their data stay until the next fill; only the
// token and the visibility change.
void TDocsDocMenu::HideAppDrop()
{
    if (FAppToken)
        FAppToken->Kill();
    FAppToken.reset();
    if (FAppCover)
        FAppCover->hide();
    if (FAppDrop)
        FAppDrop->hide();
}

bool TDocsDocMenu::AppDropShown() const
{
    // isHidden asks only whether the panel itself was hidden, so it counts as shown even while the
    // page around it is not on screen.
    return FAppDrop && !FAppDrop->isHidden();
}

QStringList TDocsDocMenu::AppDropTexts() const
{
    return AppDropShown() ? FDropTexts : QStringList();
}

}  // namespace pelidor
