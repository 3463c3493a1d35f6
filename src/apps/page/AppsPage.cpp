// The Apps page's frame: its controls, the focus of the search box, the window's calls,
// the toolbar and the background runner.

#include "apps/page/AppsPage.h"

#include "app/PageWindow.h"
#include "app/shell/Desktop.h"
#include "apps/page/AppsTileArea.h"
#include "apps/tools/ToolWindow.h"
#include "core/Basics.h"
#include "core/ComputerSettings.h"
#include "documents/index/IndexJobs.h"
#include "documents/open/DesktopEntries.h"
#include "look/AskPanel.h"
#include "look/Grip.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/Pointer.h"
#include "look/SearchHelp.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelidor {

namespace {

// Here the section holds the width of the group list, read when the layout is built and written
// when the splitter is let go.
const QString kAppsSection = QStringLiteral("Apps");

// Makes a button as wide as its caption needs. It takes no focus, so a click leaves the keyboard
// in the search box.
QPushButton* ToolbarButton(QWidget* parent, const QString& caption, double minimum, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setFixedWidth(int(MeasureTextWidth(caption, 28, minimum, false)));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Makes a button that stays down. Qt flips its checked state on every click, before the handler
// runs, so the handlers set the state themselves from what the page really shows.
QToolButton* SpeedButton(QWidget* parent, const QString& caption, double width, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setCheckable(true);
    button->setFixedWidth(int(width));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// This computer's starter, scan, store and pictures.
TAppsPageSeams SystemSeams()
{
    // Everything the page starts outside itself goes through these functions, so a caller can swap
    // one in AppsPageSeams() without changing the page.
    TAppsPageSeams s;
    s.Start = [](IAlivePtr token, const QString& file, const QString& params, const QString& folder, bool admin,
                 TLaunchDone done, const QStringList& prefixes) {
        StartLaunch(std::move(token), file, params, folder, admin, std::move(done), prefixes);
    };
    s.OpenTool = [](const QString& key) { return OpenToolWindow(key); };
    s.Scan = [](IAlivePtr token, IDocSnapshot snap, TAppScanDone done) {
        StartAppScan(std::move(token), std::move(snap), std::move(done));
    };
    s.MakeStore = [](const QString& folder) { return MakeProfileStore(QStringLiteral("apps"), folder, kAppsFileName); };
    s.Places = [] { return FindKnownPlaces(); };
    return s;
}

// The toolbar: the search box at the left and the buttons from the right on one row; when
// the page is too narrow for them (a high zoom), the search box takes the first row and the
// buttons wrap onto rows of their own below it, so that none is cut or overlaps another.
class TAppsToolbar : public QWidget {
public:
    using QWidget::QWidget;
    // BuildLayout sets it together with Buttons before the page is laid out. Place uses it without
    // a test.
    QLineEdit* Search = nullptr;
    QList<QPair<QWidget*, int>> Buttons;  // left to right, with the room before each (units)

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Place();
    }

private:
    // Centres a control in its row, no taller than the row: a control 24 high in a row of 34 at y
    // 0 lands at y 5.
    void Put(QWidget* w, int x, int y, int width, int rowHeight)
    {
        const int h = std::min(rowHeight, w->sizeHint().height());
        w->setGeometry(x, y + (rowHeight - h) / 2, width, h);
    }

    void Place()
    {
        const double scale = UnitScaleAt(this);
        const int rowHeight = int(std::lround(34 * scale));
        const int width = this->width();
        // Button widths are already pixels, while the room before each is in units and has to be
        // scaled before the two are added.
        int total = 0;
        for (const auto& [button, room] : Buttons)
            total += button->width() + int(std::lround(room * scale));
        int rows = 1;
        // One row is used only if the search box keeps at least 200 units. At scale 1, buttons
        // taking 700 pixels need a toolbar of 900; at 899 they wrap.
        if (total + int(std::lround(200 * scale)) <= width) {
            int x = width;
            // Goes from the last button to the first, because the buttons are anchored at the
            // right edge. In a toolbar 900 wide, a last button of 120 starts at 780, and with a
            // room of 8 the next one ends at 772.
            for (int i = int(Buttons.size()) - 1; i >= 0; --i) {
                x -= Buttons[i].first->width();
                Put(Buttons[i].first, x, 0, Buttons[i].first->width(), rowHeight);
                x -= int(std::lround(Buttons[i].second * scale));
            }
            // The search box gets what the buttons left over, and the room before the first button
            // keeps the two apart.
            Put(Search, 0, 0, std::max(0, x), rowHeight);
        } else {
            Put(Search, 0, 0, width, rowHeight);
            int x = width;
            int y = rowHeight;
            bool rowEmpty = true;
            rows = 2;
            for (int i = int(Buttons.size()) - 1; i >= 0; --i) {
                QWidget* button = Buttons[i].first;
                // A row takes at least one button, even one wider than the toolbar. Without the
                // rowEmpty test such a button would open a new row and leave an empty one above
                // it.
                if (!rowEmpty && x - button->width() < 0) {
                    x = width;
                    y += rowHeight;
                    ++rows;
                    rowEmpty = true;
                }
                x -= button->width();
                Put(button, x, y, button->width(), rowHeight);
                x -= int(std::lround(Buttons[i].second * scale));
                rowEmpty = false;
            }
        }
        // Setting the height brings another resize event and so another Place. The comparison ends
        // that circle, since the second pass counts the same rows.
        if (rows != FRows) {
            FRows = rows;
            // The search row counts as well: with the buttons on two rows, rows is 3 and the
            // toolbar becomes 102 units high.
            SetSizeUnits(this, 0, rows * 34, QWIDGETSIZE_MAX, rows * 34);
        }
    }

    // Starts at 1 to agree with the fixed height of 34 from BuildLayout. If the two differed, a
    // one-row toolbar would never get its height corrected.
    int FRows = 1;
};

// The title row: the title at the left and "Back to the apps" at the right; a title too
// long to stand beside the button (the programs found for a search, a high zoom) takes the
// whole width on as many lines as it needs, and the button a line of its own below it.
class TTitleRow : public QWidget {
public:
    using QWidget::QWidget;
    QLabel* Title = nullptr;
    // The widget that holds both Browse and Back, placed and hidden as one piece.
    QWidget* Back = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Place();
    }
    // The row has no layout object, so nothing else would rearrange it when the text or the
    // visibility of its children changes while its own size stays the same.
    bool event(QEvent* event) override
    {
        // A new title or the button shown or hidden.
        if (event->type() == QEvent::LayoutRequest)
            Place();
        return QWidget::event(event);
    }

private:
    void Place()
    {
        // Events can reach the row before BuildLayout has set both pointers.
        if (!Title || !Back)
            return;
        // A scale of zero is replaced by 1, because the height is divided by it further down.
        const double scale = UnitScaleAt(this) > 0 ? UnitScaleAt(this) : 1;
        const int line = int(std::lround(kLine * scale));
        const int gap = int(std::lround(8 * scale));
        // isHidden tells whether the buttons themselves were hidden. isVisible would also be false
        // while the whole page is not on screen, and the row would then be measured without them.
        const bool back = !Back->isHidden();
        if (back)
            Back->adjustSize();  // as wide as its buttons at this zoom
        const int backWidth = back ? Back->width() : 0;
        const int beside = std::max(1, width() - (back ? backWidth + gap : 0));
        // The text is measured against the width left beside the buttons, so showing them can by
        // itself push a title onto lines of its own.
        const bool oneLine = Title->fontMetrics().horizontalAdvance(Title->text()) <= beside;
        int height = line;
        if (oneLine) {
            Title->setGeometry(0, 0, beside, line);
        } else {
            const int titleHeight = std::max(line, Title->heightForWidth(width()));
            Title->setGeometry(0, 0, width(), titleHeight);
            // At scale 1 a title 40 high with the buttons shown makes 40 + 30 = 70. Without them
            // the row is just the title's 40.
            height = titleHeight + (back ? line : 0);
        }
        if (back)
            Back->move(width() - backWidth, height - line + (line - Back->height()) / 2);
        // Rounded up, so that turning pixels into units never cuts the last line of the title.
        const int units = int(std::ceil(height / scale));
        // Only a real change sets the size. Setting it each time would bring new resize events and
        // run Place again and again.
        if (units != MinimumSizeUnits(this).height())
            SetSizeUnits(this, 0, units, QWIDGETSIZE_MAX, units);
    }

    // The height of one line in units, the same 30 that BuildLayout first gives the row.
    static constexpr int kLine = 30;
};

// Whole seconds from one day count to another, read at the millisecond (a day count in a
// double does not hold a second exactly).
qint64 WholeSeconds(double from, double to)
{
    // Rounding to milliseconds comes first and cutting to seconds second. A gap of 20 seconds may
    // come out as 19999.9999 ms, which rounds to 20000 and gives 20, where cutting at once would
    // give 19. The result is negative when to lies before from.
    return std::llround((to - from) * 86400000.0) / 1000;
}

}  // namespace

// Hands out the one set of functions shared by all pages, filled on the first call. It is a
// reference, so an assignment through it holds until ResetAppsPageSeams.
TAppsPageSeams& AppsPageSeams()
{
    static TAppsPageSeams seams = SystemSeams();
    return seams;
}

void ResetAppsPageSeams()
{
    AppsPageSeams() = SystemSeams();
}

// ---- construction ---------------------------------------------------------------------------

TAppsPage::TAppsPage(QWidget* parent, TStatusProc status, TAppsMenuProc menu)
    : TEmbeddedPage(parent), FAlive(NewAlive()), FStatus(std::move(status)), FMenu(std::move(menu))
{
    setObjectName(QStringLiteral("AppsPage"));
    // Pictures that come draw again, on the tiles and on the quick bar.
    FIconReader = std::make_unique<TAppIconReader>([this] {
        // FArea does not exist yet when this function is made. BuildLayout creates it before any
        // picture is asked for, so the order of the two must stay.
        FArea->update();
        CheckQuickApps();
    });
    // The controls must exist before the results of the last scan are loaded and before either
    // timer can fire, since the handlers draw into them.
    BuildLayout();
    LoadLastFound();
    FStartTimer = new QTimer(this);
    FStartTimer->setSingleShot(true);
    // The first load waits 2.5 seconds, so that creating the page costs little. PageShown and
    // SettingsHomeChanged reload only once FProfileLoaded is set, so neither takes the place of
    // this first load.
    FStartTimer->setInterval(2500);
    connect(FStartTimer, &QTimer::timeout, this, [this] {
        FStartTimer->stop();
        LoadProfile();
    });
    FStartTimer->start();
    FSearchTimer = new QTimer(this);
    FSearchTimer->setSingleShot(true);
    // Each edit starts the timer anew, so the tiles are filtered once, 120 ms after the last key,
    // and not for every letter.
    FSearchTimer->setInterval(120);
    connect(FSearchTimer, &QTimer::timeout, this, [this] {
        FSearchTimer->stop();
        // Typing in the search box means the user wants the apps again, so the list of programs
        // found is left before the tiles are drawn.
        if (FFinding)
            LeaveFindMode();
        ShowTiles();
    });
}

// Background work holds these tokens and not the page. Killing them first marks the page as gone
// before its members are destroyed. The scan and the search have tokens of their own because each
// can be ended separately.
TAppsPage::~TAppsPage()
{
    FAlive->Kill();
    if (FScanToken)
        FScanToken->Kill();
    if (FFindToken)
        FFindToken->Kill();
}

void TAppsPage::BuildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(0);

    // The toolbar: the search box at the left, the buttons from the right.
    auto* bar = new TAppsToolbar(this);
    bar->setFixedHeight(34);
    FSearch = new QLineEdit(bar);
    FSearch->setObjectName(QStringLiteral("AppsSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Search apps: type part of a name"));
    FSearch->setToolTip(QStringLiteral(
        "Type to find an app or website by its name, group or program file. Up and Down pick an app, Enter starts "
        "it, Ctrl+Shift+Enter starts it as administrator, Esc clears the box."));
    // The page sees the keys first, which lets Up, Down, Enter and Esc work on the tiles while the
    // cursor stays in the box.
    FSearch->installEventFilter(this);
    AddClearButton(FSearch);
    // textEdited comes only from the user's typing. Text set by the program does not start a
    // search and has to be followed by ShowTiles where needed.
    connect(FSearch, &QLineEdit::textEdited, this, [this] { FSearchTimer->start(); });
    bar->Search = FSearch;
    FViewBtns[0] = SpeedButton(bar, QStringLiteral("Groups"), 84,
                               QStringLiteral("Show the apps by group (Remote, Network, Graphics...)"));
    FViewBtns[1] = SpeedButton(bar, QStringLiteral("A to Z"), 84, QStringLiteral("Show all apps in one block, sorted by name"));
    FViewBtns[0]->setChecked(true);
    FMissingBtn = SpeedButton(
        bar, QStringLiteral("Show missing"), MeasureTextWidth(QStringLiteral("Show missing"), 28, 100, false),
        QStringLiteral("Also shows the well-known apps that are not on this computer, greyed out in their groups. "
                       "Click one to open its download page, to find it on this computer or to browse for it. Click "
                       "again to hide them."));
    auto* addApp = ToolbarButton(
        bar, QStringLiteral("+ Add app"), 90,
        QStringLiteral("Adds a program that is not in the list: find it by part of its name, or browse to its program "
                       "file"));
    auto* addSite = ToolbarButton(
        bar, QStringLiteral("+ Add website"), 100,
        QStringLiteral("Adds a website for one job (for example heictojpg.com, an online converter from HEIC "
                       "pictures to JPG). It opens in your usual browser."));
    auto* rescan = ToolbarButton(
        bar, QStringLiteral("Look for apps again"), 120,
        QStringLiteral("Looks through this computer again for the apps of the built-in list and for your own apps "
                       "(after installing or moving a program)"));
    // Listed in their order on screen, left to right. Place walks the list backwards and relies on
    // that order; the small room of 2 keeps the two view buttons together as a pair.
    const QList<QPair<QWidget*, int>> buttons{{FViewBtns[0], 8}, {FViewBtns[1], 2}, {FMissingBtn, 8},
                                              {addApp, 8},       {addSite, 8},      {rescan, 8}};
    bar->Buttons = buttons;
    connect(FViewBtns[0], &QToolButton::clicked, this, [this] { ViewClick(false); });
    connect(FViewBtns[1], &QToolButton::clicked, this, [this] { ViewClick(true); });
    connect(FMissingBtn, &QToolButton::clicked, this, [this] { MissingClick(); });
    connect(rescan, &QPushButton::clicked, this, [this] { RescanClick(); });
    // Their captions begin with the plus the icon pass would draw a second time.
    for (QPushButton* add : {addApp, addSite})
        add->setProperty("tagText", QStringLiteral("no-icon"));
    addApp->setObjectName(QStringLiteral("AppsAddApp"));
    addSite->setObjectName(QStringLiteral("AppsAddWebsite"));
    connect(addApp, &QPushButton::clicked, this, [this] { AddAppClick(); });
    connect(addSite, &QPushButton::clicked, this, [this] { AddWebClick(); });
    root->addWidget(bar);
    root->addSpacing(4);

    BuildAskBar();

    FInfo = NewLabel(this, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Points());
    FInfo->setObjectName(QStringLiteral("AppsInfo"));
    // A long summary wraps rather than being cut (a narrow page, a high zoom).
    FInfo->setMinimumHeight(20);
    FInfo->setMaximumHeight(QWIDGETSIZE_MAX);
    FInfo->setWordWrap(true);
    root->addWidget(FInfo);
    root->addSpacing(6);

    // The body: the groups side, the splitter, the title row and the tile area.
    FSplit = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged down to nothing, so the least widths set below are kept.
    FSplit->setChildrenCollapsible(false);
    FSplit->setHandleWidth(14);
    FGroupSide = new QWidget(FSplit);
    FGroupSide->setMinimumWidth(140);
    auto* side = new QVBoxLayout(FGroupSide);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto* groupsTitle
        = NewLabel(FGroupSide, QStringLiteral("Groups"), 15, ThemeTextColor(), true, TLabelForm().Points());
    TrackUiText(groupsTitle, upPanelTitle, 15, true);
    TrackUiSize(groupsTitle, upPanelTitle, 0, 28);
    side->addWidget(groupsTitle);
    FGroups = new QListWidget(FGroupSide);
    FGroups->setObjectName(QStringLiteral("AppsGroups"));
    FGroups->setToolTip(QStringLiteral("Click a group to see only its apps; All apps shows every group. Right-click "
                                       "a group to rename it or move it up or down."));
    FGroups->setFocusPolicy(Qt::NoFocus);
    FGroups->setItemDelegate(new TGroupRowDelegate(FGroups, this));
    // A list view receives its mouse events on the viewport, so the filter has to sit there and
    // not on the list.
    FGroups->viewport()->installEventFilter(this);
    side->addWidget(FGroups, 1);

    auto* right = new QWidget(FSplit);
    // The splitter's least size holds on both sides: in a narrow page the groups give up room
    // before the tiles get narrower than a tile.
    right->setMinimumWidth(140);
    auto* rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(0, 0, 0, 0);
    rightCol->setSpacing(0);
    auto* titleRow = new TTitleRow(right);
    titleRow->setFixedHeight(30);
    FTitle = NewLabel(titleRow, QStringLiteral("Apps"), 15, ThemeTextColor(), true, TLabelForm().Points());
    FTitle->setObjectName(QStringLiteral("AppsTitle"));
    TrackUiText(FTitle, upPanelTitle, 15, true);
    // TTitleRow places the label by setGeometry, which Qt holds within the least and greatest
    // size. Both limits are therefore lifted, or a title on several lines would be cut.
    FTitle->setMinimumHeight(0);
    FTitle->setMaximumHeight(QWIDGETSIZE_MAX);
    FTitle->setWordWrap(true);
    // Beside the programs found: Browse for the program file, and back to the apps.
    FFindButtons = new QWidget(titleRow);
    auto* findRow = new QHBoxLayout(FFindButtons);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->setSpacing(8);
    FFindBrowseBtn = ToolbarButton(FFindButtons, QStringLiteral("Browse..."), 80,
                                   QStringLiteral("Pick the program file yourself"));
    FFindBrowseBtn->setObjectName(QStringLiteral("AppsFindBrowse"));
    // FFindFor is read at the moment of the click, so the chosen file goes to the app the current
    // search is for.
    connect(FFindBrowseBtn, &QPushButton::clicked, this, [this] { BrowseForProgram(FFindFor); });
    FBackBtn = ToolbarButton(FFindButtons, QStringLiteral("Back to the apps"), 110,
                             QStringLiteral("Closes the list of programs found and shows your apps again (Esc)"));
    connect(FBackBtn, &QPushButton::clicked, this, [this] { BackClick(); });
    findRow->addWidget(FFindBrowseBtn);
    findRow->addWidget(FBackBtn);
    ShowFindButtons(false);
    // From here on TTitleRow lays itself out; until both pointers are set its Place returns at
    // once.
    titleRow->Title = FTitle;
    titleRow->Back = FFindButtons;
    rightCol->addWidget(titleRow);
    FScroll = new QScrollArea(right);
    FScroll->setObjectName(QStringLiteral("AppsTiles"));
    FScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size the tile area. ArrangeTiles is called for that reason from
    // eventFilter whenever the viewport changes its size.
    FScroll->setWidgetResizable(false);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setToolTip(QStringLiteral("Click an app to start it. Right-click it for more: start as administrator, "
                                       "arguments, which copy to use, open its folder, rename, group, hide."));
    // Made before the filter is installed on the viewport, so that no resize reaches ArrangeTiles
    // while there is no tile area.
    FArea = new TAppsTileArea(*this);
    FScroll->setWidget(FArea);
    FScroll->viewport()->installEventFilter(this);
    rightCol->addWidget(FScroll, 1);
    // Adding the sides explicitly fixes their order: 0 is the group list, 1 the tiles. The stretch
    // factor and handle(1) below count on it.
    FSplit->addWidget(FGroupSide);
    FSplit->addWidget(right);
    // Extra width goes to the tiles, and the group list keeps its width when the window grows.
    FSplit->setStretchFactor(1, 1);
    FSplit->setSizes({StoredGroupsWidth(ReadComputerValue(kAppsSection, QStringLiteral("GroupsWidth"))), 800});
    AddGrip(FSplit);
    FSplit->handle(1)->setToolTip(QStringLiteral("Drag to make the group list wider or narrower"));
    // Needed to notice the end of a drag, when eventFilter saves the width.
    FSplit->handle(1)->installEventFilter(this);
    root->addWidget(FSplit, 1);

    // Gives the page something to show at once, as the profile is loaded only later by the start
    // timer.
    UpdateInfo();
    FillGroups();
}

void TAppsPage::ShowStatus(const QString& text, bool isError)
{
    if (FStatus)
        FStatus(text, isError);
}

bool TAppsPage::PageVisible() const
{
    return isVisible();
}

int TAppsPage::GroupsWidth() const
{
    return FGroupSide->width();
}

// ---- focus --------------------------------------------------------------------------------------

void TAppsPage::FocusSearch()
{
    FocusAttempt(1);
}

// Tries up to four times, once per turn of the event loop, because a page that is just being shown
// may not be visible yet. Attempts 1 to 3 queue the next one, and the fourth gives up silently.
void TAppsPage::FocusAttempt(int attempt)
{
    const IAlivePtr alive = FAlive;
    QPointer<TAppsPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, alive, attempt] {
            // The token is dead as soon as the destructor begins, a little before the QPointer
            // turns null. An open question keeps the keyboard, so the search box does not take it
            // away.
            if (!self || !alive->IsAlive() || self->FAskBar->isVisible())
                return;
            try {
                if (self->FSearch->isVisible()) {
                    self->FSearch->setFocus();
                    // With the old text selected, the next key replaces it.
                    self->FSearch->selectAll();
                } else if (attempt < 4) {
                    self->FocusAttempt(attempt + 1);
                }
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Apps: focusing the search box: ") + ExceptionMessage(e));
            }
        },
        Qt::QueuedConnection);
}

// ---- the window's calls -----------------------------------------------------------------------

void TAppsPage::PageShown()
{
    FocusSearch();
    // A load that is still running is left to finish, and before the first one the start timer is
    // in charge.
    if (FProfileLoaded && !FLoading) {
        LoadProfile();
        LoadShared(false);
    }
    if (!FProfileLoaded || FScanning)
        return;
    // A time of zero means that the age of the result is unknown, and then a scan is made.
    if (FScan && FScan->Data().At > 0) {
        // Both divisions cut, so 29 minutes 59 seconds is 1799 / 60 = 29 and the result is still
        // used, while 1800 seconds give 30 and start a new scan.
        if (WholeSeconds(FScan->Data().At, DaysFromDateTime(CurrentClock()->Now())) / 60 < 30)
            return;
    }
    StartScan();
}

// Puts the cursor back into the search box and, for 15 minutes after an install was started, looks
// for the new program each time the user returns to the window.
void TAppsPage::WindowActivated()
{
    if (PageVisible() && !FSearch->hasFocus() && !FAskBar->isVisible())
        FocusSearch();
    if (FInstallAt > 0 && FProfileLoaded && !FScanning) {
        const double now = DaysFromDateTime(CurrentClock()->Now());
        if (WholeSeconds(FInstallAt, now) / 60 < 15) {
            // Switching windows quickly does not start one scan after another: at least 20 seconds
            // lie between them. FInstallScanAt is 0 after InstallStarted, so the first return
            // always scans.
            if (WholeSeconds(FInstallScanAt, now) >= 20) {
                FInstallScanAt = now;
                StartScan();
            }
        } else {
            // The time is over. Zero switches this check off until the next InstallStarted.
            FInstallAt = 0;
        }
    }
}

void TAppsPage::InstallStarted()
{
    FInstallAt = DaysFromDateTime(CurrentClock()->Now());
    FInstallScanAt = 0;
}

void TAppsPage::SettingsHomeChanged()
{
    if (FProfileLoaded && !FLoading) {
        FProfileAt = 0;
        LoadProfile();
    }
}

// ---- toolbar ---------------------------------------------------------------------------------------

void TAppsPage::RescanClick()
{
    if (FScanning) {
        ShowStatus(QStringLiteral("Apps: already looking through this computer."), false);
        return;
    }
    // Both stores of pictures are emptied, so that a program replaced by an installer gets its new
    // icon. This comes after the test above, so a click during a scan does not throw the pictures
    // away.
    FIcons.clear();
    FIconReader->Clear();
    StartScan();
    FocusSearch();
}

void TAppsPage::ViewClick(bool az)
{
    FProfile.View = az ? QStringLiteral("az") : QStringLiteral("groups");
    // Both buttons are set because a click on the one already down has just released it.
    FViewBtns[0]->setChecked(!az);
    FViewBtns[1]->setChecked(az);
    // The choice of a single group is dropped, so the new view starts with all apps.
    FGroup.clear();
    LeaveFindMode();
    ShowTiles();
    FillGroups();
    SaveProfile();
    FocusSearch();
}

void TAppsPage::MissingClick()
{
    FProfile.ShowMissing = !FProfile.ShowMissing;
    FMissingBtn->setChecked(FProfile.ShowMissing);
    LeaveFindMode();
    RebuildApps();
    SaveProfile();
    if (!FProfile.ShowMissing)
        ShowStatus(QStringLiteral("Apps: missing apps are hidden."), false);
    else if (FScan)
        ShowStatus(QStringLiteral("Apps: missing apps are shown greyed. Click one to get it."), false);
    else
        ShowStatus(QStringLiteral("Apps: missing apps show once this computer has been looked through."), false);
    FocusSearch();
}

void TAppsPage::BackClick()
{
    LeaveFindMode();
    ShowTiles();
    FocusSearch();
}

// Ends a search for programs and forgets what it found, but draws nothing, so callers follow it
// with ShowTiles or RebuildApps. Calling it when no search is open does no harm.
void TAppsPage::LeaveFindMode()
{
    if (FFindToken) {
        // Killed before it is released, because the running search holds the token too and would
        // otherwise still count as wanted.
        FFindToken->Kill();
        FFindToken.reset();
    }
    FFinding = false;
    FFindFor.clear();
    FFound.clear();
    ShowFindButtons(false);
}

// One filter serves the search box, the question's edit, the tile viewport, the splitter handle
// and the group list. Returning true swallows an event; resizing and dragging are only watched and
// go on to the base class.
bool TAppsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (SearchKey(key->key(), key->modifiers()))
            return true;
    } else if (watched == FAskEdit && event->type() == QEvent::KeyPress) {
        if (AskEditKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
    } else if (FScroll && watched == FScroll->viewport() && event->type() == QEvent::Resize) {
        ArrangeTiles();
    } else if (FSplit && watched == FSplit->handle(1) && event->type() == QEvent::MouseButtonRelease) {
        // Saved once when the handle is let go, not on every move of a drag.
        WriteComputerValue(kAppsSection, QStringLiteral("GroupsWidth"), QString::number(FGroupSide->width()));
    } else if (FGroups && watched == FGroups->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QModelIndex index = FGroups->indexAt(mouse->position().toPoint());
            // Below the last row the index is not valid, and a click there chooses nothing.
            if (index.isValid())
                GroupClicked(index.row());
        }
        // Swallowed for the right button too. The page handles choosing a group itself, and the
        // list never gets a press or a release that would make it change its own selection.
        return true;
    } else if (FGroups && watched == FGroups->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The second press of a double click arrives as a double click event. Its release still
        // comes through above, so a double click chooses the group twice, with the same result.
        return true;
    }
    return TEmbeddedPage::eventFilter(watched, event);
}

// ---- joining the window ----------------------------------------------------------------------

void InstallApps()
{
    // Only registers how to make the page. The page itself and its timers come into being when the
    // factory is called.
    RegisterPageFactory(piApps, [](TPageHost& host, QWidget* parent) -> TEmbeddedPage* {
        // Copied out of the host, because the function given to the page is called long after this
        // reference has ended. The page always gets a filled FMenu, so the test for an empty host
        // menu has to be inside it.
        auto menu = host.Menu;
        auto* page = new TAppsPage(parent, host.Status,
                                   [menu](const QStringList& captions, const TPageActions& actions, const QPointF& at,
                                          const QList<TMenuIcon>& icons) {
                                       if (menu)
                                           menu(captions, actions, at, icons);
                                   });
        // Set after the constructor has run, so code reached from the constructor cannot count on
        // these three. The start timer fires only later, when they are in place.
        page->FOnDialog = host.Dialog;
        page->FOnFavoritesChanged = host.FavoritesChanged;
        page->FGetSnapshot = host.Snapshot;
        return page;
    });
}

}  // namespace pelidor
