/*
 * Builds everything the Documents page shows, then keeps it fitted to its width. BuildControls
 * runs the other builders in order: toolbar, bars, info line, the splitter with its four columns
 * and the drop markers. It ends by filling the lists with a first state. Each builder leaves its
 * widgets in FUi, which the click handlers, the fitting code and the event filter read later, so a
 * widget has to be built before a step that lays it out. After that, resizes reach FitToolbar,
 * FitSidesSafely and FitSortButtons through eventFilter, and font or zoom changes come in through
 * two broadcasters.
 */
#include "documents/page/DocsPage.h"
#include "documents/page/DocsPageInstall.h"

#include "core/Basics.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/tree/FolderTree.h"
#include "look/Gloss.h"
#include "look/Grip.h"
#include "look/InterfaceFonts.h"
#include "look/SearchHelp.h"
#include "look/TextFit.h"
#include "look/Zoom.h"
#include "checklists/ChecklistView.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"
#include "documents/page/panes/DocsFoldHandle.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/panes/DocsSidesRules.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "documents/page/thumbs/DocsTilePictures.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace pelidor {

using namespace docs;

// ---- the controls ---------------------------------------------------------------------------

namespace {

// Shared by the minus buttons of the main list and of Favorites, so the wording has to be true of
// both.
const QString kTileMinusHint = QStringLiteral(
    "Smaller tiles and pictures. Ctrl + mouse wheel over the list does the same; elsewhere Ctrl + mouse wheel zooms "
    "the window.");
const QString kTilePlusHint = QStringLiteral(
    "Bigger tiles and pictures. Ctrl + mouse wheel over the list does the same; elsewhere Ctrl + mouse wheel zooms "
    "the window.");

// A layout without margins or gaps of its own.
template <typename TLayout>
TLayout* Bare(TLayout* layout)
{
    // Qt gives a new layout margins and spacing from the style. Clearing both makes the gaps on
    // the page come from explicit numbers. Returning the same pointer lets a caller create, strip
    // and keep a layout in one expression.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A header row of a column: its height follows the panel-title font.
QWidget* HeaderRow(QWidget* parent, int height, QHBoxLayout*& row)
{
    // The caller gets two things: the widget to add to its column, as the result, and the empty
    // row layout to fill, through the reference. Whatever row held before is overwritten, so
    // callers start with nullptr.
    auto* head = new QWidget(parent);
    row = Bare(new QHBoxLayout(head));
    head->setFixedHeight(height);
    TrackUiSize(head, upPanelTitle, 0, height);
    return head;
}

// The title of a header row, following the panel-title font.
QLabel* HeaderLabel(QWidget* parent, const QString& text)
{
    QLabel* label = MakeLabel(parent, text, 15, ThemeTextColor(), true);
    // Lifts the height limits so that the label can take whatever height its row has. Otherwise a
    // row grown for a bigger title font could hold a label that stays small.
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    // Ignored means the text's own width does not count: a long title cannot hold its column wide,
    // and the label takes what the row has left. A caller that wants the label as wide as its text
    // sets another policy, as BuildPlacesSide does for Places.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TrackUiText(label, upPanelTitle, 15, true);
    return label;
}

// A button of a header row: margins 1 above and below, a left margin of its own.
void AddHeaderButton(QHBoxLayout* row, QWidget* button, int left)
{
    // The gap goes in front of the button as a spacing item of the row, so it stays even while the
    // button itself is hidden.
    row->addSpacing(left);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(0, 1, 0, 1);
    box->addWidget(button);
    row->addLayout(box);
}

// A Windows 11 card around a part of the page, its padding in units like every size here:
// the zoom keeper scales it once.
void FluentCard(QWidget* part, int padding)
{
    // The part must already have a layout, since the padding is set on it without a test. The call
    // replaces the layout's earlier margins; it does not add to them.
    GlossFluentCard(part, -1);
    part->layout()->setContentsMargins(padding, padding, padding, padding);
}

// A folded column's handle in a box that keeps its margin; a click brings the column back.
QWidget* FoldHandleBox(QWidget* parent, const QMargins& margins, QFrame*& handle, const QString& name,
                       const QString& arrow, const QString& label, const QString& hint, std::function<void()> click)
{
    // Two widgets come back: the box as the result, to be shown or hidden as a whole together with
    // its margin, and the handle inside it through the reference. The click is moved into the
    // handle, so it lives as long as the handle does.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(margins);
    row->setSpacing(0);
    auto* fold = new TFoldHandle(box, name, arrow, label, hint);
    fold->OnClick = std::move(click);
    row->addWidget(fold);
    handle = fold;
    return box;
}

QSplitter* MakeSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setHandleWidth(14);
    // A drag stops at a part's minimum size instead of folding it to nothing, which is why the
    // minimum sizes set on the parts matter.
    splitter->setChildrenCollapsible(false);
    return splitter;
}

}  // namespace

// Runs once, on a page that has no layout yet. The order counts: stored sizes before the splitters
// that use them, all columns before the cards and the tree's state, and the widgets before the
// pointer hooks and the first fill.
void TDocsPage::BuildControls()
{
    // The third number of a line is the least size accepted. For the tree, Places, Collections and
    // Favorites it equals the minimum set on the widget further down (120, 160, 60 and 160), so
    // change the two together.
    FSizes.Tree = ReadSizeSetting(Stored(QStringLiteral("TreeWidth")), 220, 120, 800);
    FSizes.Places = ReadSizeSetting(Stored(QStringLiteral("PlacesWidth")), 240, 160, 800);
    FSizes.Collections = ReadSizeSetting(Stored(QStringLiteral("CollectionsHeight")), 260, 60, 1200);
    FSizes.Favorites = ReadSizeSetting(Stored(QStringLiteral("FavoritesWidth")), 300, 160, 900);
    FSizes.Preview = ReadSizeSetting(Stored(QStringLiteral("PreviewHeight")), 260, 80, 1500);
    // Read here with the other stored values but applied only after the columns exist, by
    // SetTreeShown below.
    const bool treeShown = TreeShownValue(Stored(QStringLiteral("TreeShown")));

    auto* outer = Bare(new QVBoxLayout(this));
    BuildToolbar(outer);

    // The bars of later parts of the page stand here, hidden until they are shown.
    Opening().BuildPasswordBar();
    AskBar().BuildAskBar();
    Plug().BuildPlugBar();
    TypeChips().BuildTypeRow();
    // BuildTypeRow makes this widget, so it has to run before the row can be added. The row stands
    // between the toolbar and the info line.
    outer->addWidget(FUi.TypeRow);

    // The line of what was read and when wraps where the page is narrow.
    FUi.Info = MakeLabel(this, QString(), 12, ThemeMutedTextColor(), false);
    // The label starts without text; the minimum keeps its line open, so the columns below do not
    // jump when the first text arrives. The maximum is lifted because wrapped text needs more than
    // one line.
    FUi.Info->setMinimumHeight(20);
    FUi.Info->setMaximumHeight(QWIDGETSIZE_MAX);
    // The text's width is ignored, so a long line wraps within the page instead of forcing the
    // page wider.
    FUi.Info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The cast is unchecked and relies on MakeLabel handing back a TFitLabel. The same holds for
    // the list title in BuildMiddle.
    static_cast<TFitLabel*>(FUi.Info)->SetWraps(true);
    outer->addWidget(FUi.Info);
    outer->addSpacing(6);

    auto* bodyRow = Bare(new QHBoxLayout);
    outer->addLayout(bodyRow, 1);  // owned at once, also when a later step throws
    // The row reads from left to right: tree strip, Places handle, the columns, Favorites handle.
    // The strip is not hidden here as the other two handles are; SetTreeShown runs below with the
    // stored choice.
    FUi.TreeStripBox = FoldHandleBox(this, QMargins(0, 0, 6, 0), FUi.TreeStrip, QStringLiteral("TreeStrip"),
                                     QStringLiteral("\u00BB"), QStringLiteral("Folders"),
                                     QStringLiteral("Show the folder tree (every folder on this computer, as in the "
                                                    "file manager)"),
                                     [this] { Browsing().ShowTree(); });
    bodyRow->addWidget(FUi.TreeStripBox);
    FUi.PlacesFoldBox = FoldHandleBox(this, QMargins(0, 0, 6, 0), FUi.PlacesFold, QStringLiteral("PlacesFold"),
                                      QStringLiteral("\u00BB"), QStringLiteral("Collections and Places"),
                                      QStringLiteral("Show Collections and Places"), [this] { UnfoldSide(scPlaces); });
    FUi.PlacesFoldBox->hide();
    bodyRow->addWidget(FUi.PlacesFoldBox);

    // The least width is asked for through a callback rather than passed as a number, so the
    // answer can follow the columns as they are at that moment.
    FUi.Body = new TColumnRow(this, [this] { return ColumnsLeast(); });
    FUi.Body->setHandleWidth(14);
    FUi.Body->setChildrenCollapsible(false);
    FUi.Body->setObjectName(QStringLiteral("DocsColumns"));
    // The order of these four calls fixes the indexes used below: 0 the tree, 1 Collections and
    // Places, 2 the middle, 3 Favorites. A column put in between would shift the stretch factor
    // and the tooltips.
    FUi.Body->addWidget(BuildTreeColumn());
    FUi.Body->addWidget(BuildPlacesSide());
    FUi.Body->addWidget(BuildMiddle());
    FUi.Body->addWidget(BuildFavoritesSide());
    // Only the middle column has a stretch factor, so when the window grows the extra width goes
    // to the list and the side columns keep theirs.
    FUi.Body->setStretchFactor(2, 1);
    // In a QSplitter handle(i) stands to the left of part i, and handle(0) is never shown. So 1 is
    // the edge between the tree and Places, 2 the edge between Places and the middle, and 3 the
    // one before Favorites.
    FUi.Body->handle(1)->setToolTip(QStringLiteral("Drag to make the folder tree wider or narrower"));
    FUi.Body->handle(2)->setToolTip(QStringLiteral("Drag to make Collections and Places wider or narrower"));
    FUi.Body->handle(3)->setToolTip(QStringLiteral("Drag to make Favorites wider or narrower"));
    AddGrip(FUi.Body);
    // Resizes of the splitter arrive in eventFilter, which fits the side columns to the new width.
    FUi.Body->installEventFilter(this);
    bodyRow->addWidget(FUi.Body, 1);
    FUi.FavFoldBox = FoldHandleBox(this, QMargins(6, 0, 0, 0), FUi.FavFold, QStringLiteral("FavoritesFold"),
                                   QStringLiteral("\u00AB"), QStringLiteral("Favorites"),
                                   QStringLiteral("Show Favorites"), [this] { UnfoldSide(scFavorites); });
    FUi.FavFoldBox->hide();
    bodyRow->addWidget(FUi.FavFoldBox);
    // Has to follow the four builders, because FluentCard writes to the layout of each column.
    // BuildTreeColumn gives a tree without a layout an empty one for this reason.
    if (IsFluentLook())
        for (QWidget* column : {FUi.Tree, FUi.PlacesSide, FUi.Mid, FUi.FavSide})
            FluentCard(column, int(kCardPadding));
    Browsing().SetTreeShown(treeShown);

    // The drop markers of dragging, over everything and never in the pointer's way.
    FUi.DropLine = new QFrame(this);
    // Both markers are direct children of the page and are created after the columns. Qt stacks
    // later siblings on top, so they are drawn over the lists; they belong to no layout and have
    // to be positioned by hand.
    FUi.DropLine->setFixedHeight(3);
    FUi.DropLine->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ColorToHex(ThemeAccentColor())));
    FUi.DropBox = new QFrame(this);
    FUi.DropBox->setStyleSheet(
        QStringLiteral("background: transparent; border: 2px solid %1;").arg(ColorToHex(ThemeAccentColor())));
    for (QFrame* marker : {FUi.DropLine, FUi.DropBox}) {
        // Without this the marker under the pointer would receive the mouse events itself and hide
        // the list below it from the drag.
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->hide();
    }

    // Row heights and the toolbar's text widths both depend on the font, so both are worked out
    // again. With the page given as context, Qt drops this connection and the next one when the
    // page is destroyed, and the lambdas cannot run on a dead page.
    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, [this] {
        RemeasureLists();
        FitToolbar();
    });
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] {
        RemeasureLists();
        // Fitted at once and once more from Later: the first call works with sizes that may still
        // be from before the zoom, the second with the settled ones. The toolbar waits for the
        // second round because its choice rests on its real width.
        FitSidesSafely();
        Later([this] {  // once the page's parts have their new sizes
            FitSidesSafely();
            FitToolbar();
        });
    });

    // Comes after all the lists and bars are built, so that the widgets in FUi are there to be
    // hooked and watched.
    Pointer().HookPointer();
    WatchSplitters();

    // The first state: the lists as they are before the profile is read.
    PreviewPane().SyncPreview();
    FillPlaces();
    FillFavorites();
    // FListKind is kept across the call because filling the list with the placeholder changes it.
    // UpdateViewButtons has to come after it is put back, as it would otherwise see a kind that
    // has not really been chosen.
    const QString kind = FListKind;
    FillList(QStringLiteral("Recent"), {}, false, QStringLiteral("Loading..."));
    FListKind = kind;  // no kind yet: the view button stays hidden
    UpdateViewButtons();
}

// Hands out the page's own widgets; they stay owned by the page, so a caller must not delete them.
// Valid once BuildControls has made them.
QList<QWidget*> TDocsPage::DropMarkers() const
{
    return {FUi.DropLine, FUi.DropBox};
}

void TDocsPage::RemeasureLists()
{
    // Covers the four row lists, each paired with its own model. A new list of rows has to be
    // added here, or its rows keep their old heights after a font or zoom change.
    for (auto [list, model] : {std::pair{FUi.List, FUi.ListModel}, std::pair{FUi.FavList, FUi.FavModel},
                               std::pair{FUi.Places, FUi.PlacesModel}, std::pair{FUi.Colls, FUi.CollModel}}) {
        // Measuring comes first, since ApplyViewLayout is given the model and lays the list out
        // from it.
        model->Remeasure();
        ApplyViewLayout(list, *model);
    }
}

// Builds the toolbar with the buttons beside the search box, in row 0 and column 1 of the grid. It
// also stores the three heights that later fitting starts from.
void TDocsPage::BuildToolbar(QVBoxLayout* outer)
{
    FUi.Toolbar = new QWidget(this);
    FUi.Toolbar->setObjectName(QStringLiteral("DocsToolbar"));
    // The search box, and beside it (or, where that would cut the box's text, under it at
    // the right) the box of the buttons: FitToolbar places them.
    auto* grid = new QGridLayout(FUi.Toolbar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The search box's column takes all spare width; the buttons keep the width they ask for.
    grid->setColumnStretch(0, 1);
    FUi.ToolButtons = new QWidget(FUi.Toolbar);
    FUi.ToolButtons->setObjectName(QStringLiteral("DocsToolButtons"));
    auto* row = Bare(new QHBoxLayout(FUi.ToolButtons));
    FUi.SearchBox = new QLineEdit(FUi.Toolbar);
    FUi.SearchBox->setObjectName(QStringLiteral("DocsSearch"));
    FUi.SearchBox->setPlaceholderText(QStringLiteral("Search documents: type part of a file or folder name"));
    FUi.SearchBox->setToolTip(QStringLiteral(
        "Type to search the folders set in Settings > Documents. Several words: all must be in the file name (or "
        "its folders, with Folder names too on). a | b finds either, !word leaves out names with that word. Up and "
        "Down pick a document, Enter opens it, Esc clears the box."));
    // textChanged also fires when the text is set or cleared by code, not just on typing, so the
    // clear button starts the same path as the keyboard.
    connect(FUi.SearchBox, &QLineEdit::textChanged, this, [this] { Pointer().SearchTyping(); });
    AddClearButton(FUi.SearchBox);
    QPushButton* help = AddSearchHelpButton(FUi.Toolbar, FUi.SearchBox, TSearchHelpTopic::shDocuments);
    FUi.BrowseBtn = MakeButton(FUi.Toolbar, QStringLiteral("Browse \u25BE"),
                            QStringLiteral("Browse a folder... or Pick a file... anywhere. Browse a folder: look "
                                           "through any folder here, also one that is not in your Documents folders "
                                           "(it is not added and not read into the file list). Click a sub-folder to "
                                           "go in. Star a file or put it in a collection and Pelidorion remembers it "
                                           "so your other computers find it too (Dropbox, OneDrive, USB disks)."),
                            28, 84);
    FUi.ReindexBtn = MakeButton(FUi.Toolbar, QStringLiteral("Refresh folders"),
                             QStringLiteral("Lists the files in your Documents folders again (it happens by itself "
                                            "every 10 minutes, slowly, without slowing the computer). The search "
                                            "keeps working meanwhile."),
                             28, 120);
    // FSettingsSection is looked up at the click, not now, so it need not exist yet while the
    // toolbar is being built.
    connect(FUi.ReindexBtn, &QPushButton::clicked, this, [this] { FSettingsSection->FindRootsAgainClick(); });
    connect(FUi.BrowseBtn, &QPushButton::clicked, this, [this] { Browsing().BrowseClick(); });
    const bool gloss = IsGlossLook();
    // Gloss wins over Fluent, so exactly one of three looks applies below: gloss, Fluent or plain.
    const bool fluent = !gloss && IsFluentLook();
    if (gloss) {
        // The search box stands 10 in from the top and the bottom of the tall row.
        auto* box = new QVBoxLayout;
        // With the gloss numbers below, the row is 58 high and the grid's margins take 4 above and
        // 4 below, leaving 50. These margins take 20 of that, so the box gets 30.
        box->setContentsMargins(0, 10, 0, 10);
        box->addWidget(FUi.SearchBox);
        grid->addLayout(box, 0, 0);
    } else {
        grid->addWidget(FUi.SearchBox, 0, 0);
    }
    grid->addWidget(FUi.ToolButtons, 0, 1);
    row->addSpacing(4);
    row->addWidget(help);
    row->addSpacing(4);
    row->addWidget(FUi.BrowseBtn);
    row->addSpacing(8);
    row->addWidget(FUi.ReindexBtn);
    // The plain look: a row 34 high with 4 under it. The gloss and Fluent branches override these
    // values.
    int height = 34;
    int bottom = 4;
    if (gloss) {
        height = 58;
        grid->setContentsMargins(6, 4, 6, 4);
        FUi.Toolbar->setToolTip(QStringLiteral("Search your documents"));
        // The fixed width is measured from the caption, so a changed caption brings its own width
        // along. The cast drops any fraction.
        FUi.BrowseBtn->setFixedWidth(int(MeasureTextWidth(FUi.BrowseBtn->text(), 22, 72, false)));
        FUi.ReindexBtn->setFixedWidth(int(MeasureTextWidth(FUi.ReindexBtn->text(), 22, 96, false)));
        for (QPushButton* button : {FUi.BrowseBtn, FUi.ReindexBtn}) {
            // Tall: the glyph over the caption, as high as the row.
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
            // MakeButton was given a height of 28. The limits are opened so that the expanding
            // policy can stretch the button over the whole row.
            button->setMinimumHeight(0);
            button->setMaximumHeight(QWIDGETSIZE_MAX);
            GlossTool(button);
        }
        GlossPanel(FUi.Toolbar);
    } else if (fluent) {
        height = 44;
        bottom = 8;
        FUi.Toolbar->setToolTip(QStringLiteral("Search your documents"));
        // The padding of 7 replaces the grid's zero margins. From the height of 44 it leaves 30
        // for the search box and the buttons.
        FluentCard(FUi.Toolbar, 7);
    }
    FUi.Toolbar->setFixedHeight(height);
    // This is the height with one row. FitToolbar adds the second row to it each time, so it must
    // not be overwritten with the grown height.
    FToolbarHeight = height;
    // For gloss, 50 is the row height of 58 less the grid margins of 4 above and 4 below, so the
    // tall buttons keep their size when they move under the box.
    FToolbarSecondRow = gloss ? 50 : 32;  // the tall tool buttons, or a row of plain buttons
    // Installed before the toolbar joins the page's layout, so its first real resize already leads
    // to FitToolbar.
    FUi.Toolbar->installEventFilter(this);
    outer->addWidget(FUi.Toolbar);
    outer->addSpacing(bottom);
    FToolbarBottom = bottom;
}

// The search box keeps the width that shows its whole text (the hint of what to type, or
// what was typed): where the buttons beside it would leave it less, they take a row of their
// own under it, at the right, and the toolbar grows by that row.
void TDocsPage::FitToolbar()
{
    // Does nothing when the toolbar or its button box is not there yet, so it may be called at any
    // time.
    auto* grid = qobject_cast<QGridLayout*>(FUi.Toolbar ? FUi.Toolbar->layout() : nullptr);
    if (!grid || !FUi.ToolButtons)
        return;
    const QMargins margins = grid->contentsMargins();
    // Uses the width the buttons ask for, not the width they have, so the answer is the same in
    // either position and they do not flip back and forth. For example, a toolbar 800 wide with
    // margins of 6 on each side and buttons asking for 300 leaves 488. A search text needing 500
    // then sends the buttons to the second row.
    const int room = FUi.Toolbar->width() - margins.left() - margins.right() - FUi.ToolButtons->sizeHint().width();
    const bool under = room < PlaceholderTextWidth(FUi.SearchBox);
    const int at = grid->indexOf(FUi.ToolButtons);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    // Already in the right row. This also ends the round started by the height change below, whose
    // own resize event comes back here through eventFilter.
    if ((row == 1) == under)
        return;
    // Taken out of its old cell first, so that the grid holds the box only once.
    grid->removeWidget(FUi.ToolButtons);
    if (under)
        grid->addWidget(FUi.ToolButtons, 1, 0, Qt::AlignRight);
    else
        grid->addWidget(FUi.ToolButtons, 0, 1);
    // With the buttons underneath, the plain toolbar becomes 34 + 32 = 66 high, Fluent 44 + 32 =
    // 76 and gloss 58 + 50 = 108. When there is room again, it returns to the first number alone.
    const int height = FToolbarHeight + (under ? FToolbarSecondRow : 0);
    // The least and the greatest height are the same, which fixes the height, while the width
    // stays free.
    SetSizeUnits(FUi.Toolbar, 0, height, QWIDGETSIZE_MAX, height);
}

QWidget* TDocsPage::BuildTreeColumn()
{
    // A seam that is not set and a seam that returns null both end in the page's own folder tree.
    // A widget from the seam gets no handlers here, and FFolderTree is not set for it.
    const auto make = DocsSeams().MakeTree;
    FUi.Tree = make ? make(this) : nullptr;
    if (!FUi.Tree) {
        // A reference to the member that Browsing keeps, so the assignment below fills that member
        // too. The callbacks go through Browsing() when they run and hold no pointer to the tree.
        TFolderTree*& tree = Browsing().FFolderTree;
        tree = new TFolderTree(this);
        tree->OnPick = [this](const QString& path) { Browsing().TreePicked(path); };
        tree->OnMenu = [this](const QString& path, const QPoint& at) { Browsing().ShowTreeMenu(path, at); };
        tree->OnHide = [this] { Browsing().SetTreeShown(false); };
        FUi.Tree = tree;
    }
    // FluentCard later sets margins on this layout without a test, so even a bare widget from the
    // seam has to have one.
    if (!FUi.Tree->layout())
        (new QVBoxLayout(FUi.Tree))->setContentsMargins(0, 0, 0, 0);
    FUi.Tree->setMinimumWidth(120);
    return FUi.Tree;
}

// Stacks Collections above Places in one column, with a splitter between the two blocks. Only the
// Collections header stands outside the splitter; the Places header moves with its list.
QWidget* TDocsPage::BuildPlacesSide()
{
    FUi.PlacesSide = new QWidget(this);
    FUi.PlacesSide->setObjectName(QStringLiteral("PlacesColumn"));
    QWidget* side = FUi.PlacesSide;
    auto* column = Bare(new QVBoxLayout(side));

    QHBoxLayout* collRow = nullptr;
    QWidget* collHead = HeaderRow(side, 30, collRow);
    collRow->addWidget(HeaderLabel(collHead, QStringLiteral("Collections")), 1);
    auto* newColl = MakeButton(collHead, QStringLiteral("+ New"),
                               QStringLiteral("Make a new collection: a group of documents by purpose, such as "
                                              "Phone Service"),
                               24, 64);
    newColl->setObjectName(QStringLiteral("NewCollection"));
    connect(newColl, &QPushButton::clicked, this, [this] { FCollAdd->NewCollection(); });
    auto* newBox = new QVBoxLayout;
    // Two units are kept free under the button. In the 30 high header that leaves 28 for a button
    // 24 high.
    newBox->setContentsMargins(0, 0, 0, 2);
    newBox->addWidget(newColl);
    collRow->addLayout(newBox);
    column->addWidget(collHead);

    // One lambda serves both delegates; each of them gets its own copy. It calls RowIcon on the
    // page, which is also the delegates' parent.
    auto icons = [this](const TDocRow& row, int size) { return RowIcon(row, size); };
    FUi.CollSplit = MakeSplitter(Qt::Vertical, side);
    FUi.CollModel = new TDocRowModel(this, upColls);
    FUi.Colls = MakeList(FUi.CollSplit, FUi.CollModel, new TDocRowDelegate(FUi.CollModel, icons, this));
    FUi.Colls->setToolTip(QStringLiteral(
        "Click a collection to see its documents. Double-click it to fold or open the collections inside it; + and "
        "- (with the mouse here) open or fold all of them. Right-click it to rename it, pick its colour, move it, "
        "delete it or make a collection inside it. Drag a collection up or down to change the order. Drag a "
        "document onto a collection to add it; from one of your collections it moves there (hold Ctrl to keep it "
        "in both)."));
    FUi.Colls->setMinimumHeight(60);
    // Collections has to go in before the Places block: the stretch factor, the sizes and the
    // tooltip below count on it being part 0.
    FUi.CollSplit->addWidget(FUi.Colls);

    auto* placesBlock = new QWidget(FUi.CollSplit);
    auto* placesColumn = Bare(new QVBoxLayout(placesBlock));
    QHBoxLayout* placesRow = nullptr;
    QWidget* placesHead = HeaderRow(placesBlock, 28, placesRow);
    QLabel* places = HeaderLabel(placesHead, QStringLiteral("Places"));
    // Undoes the Ignored policy from HeaderLabel: this title keeps its own width, so that the
    // small note can stand right behind it and take the rest of the row.
    places->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The measured width is scaled by 15/12 for the title's size of 15 and gets 6 to spare. A
    // measured 40, for example, becomes 40 * 15 / 12 + 6 = 56.
    const double placesWidth = MeasureTextWidth(QStringLiteral("Places"), 0, 40, true) * 15 / 12 + 6;
    places->setFixedWidth(int(std::lround(placesWidth)));
    TrackUiSize(places, upPanelTitle, placesWidth, 0);
    placesRow->addWidget(places);
    QLabel* indexed = MakeLabel(placesHead, QStringLiteral("indexed locations"), 11, ThemeMutedTextColor(), false);
    QFont italic = indexed->font();
    italic.setItalic(true);
    indexed->setFont(italic);
    // A label that lets mouse events through would never show its tooltip, so this one has to take
    // them.
    indexed->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    indexed->setToolTip(QStringLiteral(
        "Places are indexed: Pelidorion reads the names of their files ahead of time, so the search box finds them "
        "at once. Add one in Settings > Documents, or right-click a folder in the folder tree and pick Add to "
        "Places. The folder tree on the left shows any folder straight from the disk, without indexing it."));
    indexed->setContentsMargins(0, 4, 0, 0);
    indexed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    placesRow->addSpacing(6);
    placesRow->addWidget(indexed, 1);
    placesColumn->addWidget(placesHead);
    FUi.PlacesModel = new TDocRowModel(this, upPlaces);
    FUi.Places = MakeList(placesBlock, FUi.PlacesModel, new TDocRowDelegate(FUi.PlacesModel, icons, this));
    placesColumn->addWidget(FUi.Places, 1);
    FUi.CollSplit->addWidget(placesBlock);
    FUi.CollSplit->setStretchFactor(1, 1);
    // The numbers match the parts in the order they were added: here the stored height belongs to
    // the first part, in the middle column's splitter to the second.
    FUi.CollSplit->setSizes({FSizes.Collections, 10000});
    FUi.CollSplit->handle(1)->setToolTip(QStringLiteral("Drag to give Collections or Places more room"));
    AddGrip(FUi.CollSplit);
    column->addWidget(FUi.CollSplit, 1);
    TrackUiList(FUi.Places, upPlaces);
    TrackUiList(FUi.Colls, upColls);
    side->setMinimumWidth(160);
    return side;
}

// Throughout this builder the flag true means Favorites; BuildMiddle passes false to the same
// methods for the main list. Mixing them up would make a button or the wheel change the other
// list.
QWidget* TDocsPage::BuildFavoritesSide()
{
    FUi.FavSide = new QWidget(this);
    FUi.FavSide->setObjectName(QStringLiteral("FavoritesColumn"));
    QWidget* side = FUi.FavSide;
    auto* column = Bare(new QVBoxLayout(side));
    QHBoxLayout* row = nullptr;
    QWidget* head = HeaderRow(side, 28, row);
    FFavView = ViewFromText(Stored(QStringLiteral("ViewFavorites")));
    row->addWidget(HeaderLabel(head, QStringLiteral("Favorites")), 1);
    FUi.FavTileMinus = MakeButton(head, QStringLiteral("\u2212"), kTileMinusHint, 0, 26);
    FUi.FavTilePlus = MakeButton(head, QStringLiteral("+"), kTilePlusHint, 0, 26);
    FUi.FavViewBtn = MakeButton(head, QString(),
                             QStringLiteral("How Favorites look: Details (name, folder, date and size, description), "
                                            "Tiles (big icons), Pictures (the pictures themselves) or Names only (one "
                                            "short line each)"),
                             28, 80);
    AddHeaderButton(row, FUi.FavTileMinus, 6);
    AddHeaderButton(row, FUi.FavTilePlus, 2);
    AddHeaderButton(row, FUi.FavViewBtn, 0);
    column->addWidget(head);
    connect(FUi.FavTileMinus, &QPushButton::clicked, this, [this] { TileButtonClick(true, false); });
    connect(FUi.FavTilePlus, &QPushButton::clicked, this, [this] { TileButtonClick(true, true); });
    connect(FUi.FavViewBtn, &QPushButton::clicked, this, [this] { ShowViewMenu(true, FUi.FavViewBtn); });
    FUi.FavModel = new TDocRowModel(this, upFavs);
    auto* favDelegate =
        new TDocRowDelegate(FUi.FavModel, [this](const TDocRow& row, int size) { return RowIcon(row, size); }, this);
    // Only Favorites and the main list get a picture source. The delegates of Places and
    // Collections are left without one and draw from RowIcon.
    favDelegate->SetThumbs([this](const TDocRow& row) { return TilePictures().TileThumb(true, row); });
    FUi.FavList = MakeList(side, FUi.FavModel, favDelegate);
    column->addWidget(FUi.FavList, 1);
    TrackUiList(FUi.FavList, upFavs);
    // The result of WheelTileZoom is passed back to the wheel code. This is the path behind the
    // hint that Ctrl + mouse wheel resizes tiles over the list and zooms the window elsewhere.
    AddWheelClaim(FUi.FavList, [this](int delta) { return WheelTileZoom(true, delta); });
    ReadTileSizeOf(true);
    side->setMinimumWidth(160);
    return side;
}

// Builds the column from top to bottom: a spare title row, the header, a spare sort row, then the
// splitter with the list area above the preview. Both spare rows start empty and hidden until
// FitSortButtons needs them.
QWidget* TDocsPage::BuildMiddle()
{
    FUi.Mid = new QWidget(this);
    FUi.Mid->setObjectName(QStringLiteral("ListColumn"));
    FUi.Mid->setMinimumWidth(1);  // its buttons give way inside it, never over the other columns
    QWidget* mid = FUi.Mid;
    auto* column = Bare(new QVBoxLayout(mid));
    // Where the buttons beside it would cut the title, it stands in a row of its own above
    // them (FitSortButtons moves it).
    FUi.TitleRow = new QWidget(mid);
    Bare(new QHBoxLayout(FUi.TitleRow));
    FUi.TitleRow->setMinimumHeight(28);
    FUi.TitleRow->setObjectName(QStringLiteral("ListTitleRow"));
    FUi.TitleRow->hide();
    column->addWidget(FUi.TitleRow);
    QHBoxLayout* head = nullptr;
    FUi.ListRow = HeaderRow(mid, 28, head);
    FUi.ListTitle = HeaderLabel(FUi.ListRow, QStringLiteral("Recent"));
    // A new title needs a different width, so each change of the label has the header's room
    // shared out again.
    static_cast<TFitLabel*>(FUi.ListTitle)->OnChanged = [this] { FitSortButtons(); };
    head->addWidget(FUi.ListTitle, 1);
    FUi.CollSortBtn = MakeButton(FUi.ListRow, QStringLiteral("Sort \u25BE"),
                              QStringLiteral("Sorts the collection A to Z, Z to A, by date or by size, and keeps the "
                                             "new order. With two or more items picked (Ctrl+click, Shift+click) only "
                                             "those are sorted, in the places they take now."),
                              28, 80);
    FUi.CollSortBtn->hide();
    connect(FUi.CollSortBtn, &QPushButton::clicked, this, [this] { CollSort().SortButtonClick(); });
    // Makes FUi.SortBox, which is added to the header further down, so it has to run before that.
    Search().BuildSortBox(FUi.ListRow);
    GridSortButtons();
    FUi.TileMinus = MakeButton(FUi.ListRow, QStringLiteral("\u2212"), kTileMinusHint, 0, 26);
    FUi.TilePlus = MakeButton(FUi.ListRow, QStringLiteral("+"), kTilePlusHint, 0, 26);
    FUi.ViewBtn = MakeButton(FUi.ListRow, QString(),
                          QStringLiteral("How this list looks: Details (name, folder, date and size, description), "
                                         "Tiles (big icons, the name under them), Pictures (the pictures themselves) "
                                         "or Names only (one short line each). Search results, the files of a folder "
                                         "and collections each keep their own."),
                          28, 80);
    FUi.PreviewBtn = MakeButton(FUi.ListRow, QStringLiteral("\u2713 Preview"),
                             QStringLiteral("Show or hide the preview of the picked file under the list. Also in "
                                            "Settings > Documents. While the preview is in its own window, this "
                                            "brings that window to the front."),
                             28, 80);
    FUi.PreviewBtn->setObjectName(QStringLiteral("PreviewButton"));
    AddHeaderButton(head, FUi.CollSortBtn, 0);
    head->addWidget(FUi.SortBox);
    AddHeaderButton(head, FUi.TileMinus, 6);
    AddHeaderButton(head, FUi.TilePlus, 2);
    AddHeaderButton(head, FUi.ViewBtn, 6);
    AddHeaderButton(head, FUi.PreviewBtn, 6);
    column->addWidget(FUi.ListRow);
    // Where the title row has no room for the sort buttons they stand in a row of their own
    // under it, right-aligned (FitSortButtons moves them).
    FUi.SortRow = new QWidget(mid);
    FUi.SortRow->setObjectName(QStringLiteral("SortRow"));
    // The stretch stands first in the row, so whatever is added after it is pushed to the right
    // edge.
    Bare(new QHBoxLayout(FUi.SortRow))->addStretch(1);
    FUi.SortRow->hide();
    column->addWidget(FUi.SortRow);
    // Keep this set and the test in eventFilter the same: a widget missing here sends no events,
    // and one missing there has its events ignored.
    for (QWidget* watched : {FUi.ListRow, static_cast<QWidget*>(FUi.ViewBtn), static_cast<QWidget*>(FUi.PreviewBtn),
                             static_cast<QWidget*>(FUi.CollSortBtn), static_cast<QWidget*>(FUi.TileMinus)})
        watched->installEventFilter(this);
    connect(FUi.TileMinus, &QPushButton::clicked, this, [this] { TileButtonClick(false, false); });
    connect(FUi.TilePlus, &QPushButton::clicked, this, [this] { TileButtonClick(false, true); });
    connect(FUi.ViewBtn, &QPushButton::clicked, this, [this] { ShowViewMenu(false, FUi.ViewBtn); });

    FUi.MidSplit = MakeSplitter(Qt::Vertical, mid);
    auto* listArea = new QWidget(FUi.MidSplit);
    auto* areaColumn = Bare(new QVBoxLayout(listArea));
    // The view gets a plain pointer and the page keeps ownership of the profile, so FProfile has
    // to be set before the controls are built.
    FUi.Checklist = new TChecklistView(listArea, FProfile.get());
    FUi.Checklist->hide();
    // The callbacks below send the checklist's requests to the page's other parts, which are
    // looked up at the time of the call. They capture the page itself, and the view is its
    // descendant and goes with it.
    FUi.Checklist->OnMenu = [this](const QStringList& captions, const QList<TCheckAction>& actions, const QPointF& at) {
        // The host's functions may be left empty, and calling an empty std::function throws, hence
        // the test here and in OnDialog.
        if (FHost.TextMenu)
            FHost.TextMenu(captions, actions, at);
    };
    FUi.Checklist->OnAsk = [this](const QString& prompt, const QString& text,
                                  std::function<void(const QString&)> answer,
                                  bool emptyOk) { FAskBarPart->ShowAsk(prompt, text, std::move(answer), emptyOk); };
    FUi.Checklist->OnAskLines = [this](const QString& prompt, const QString& text,
                                       std::function<void(const QString&)> answer, bool emptyOk, bool code) {
        FAskBarPart->ShowAskLines(prompt, text, std::move(answer), emptyOk, code);
    };
    FUi.Checklist->OnPick = [this](bool folder, TRefPicked picked) { FCollAdd->PickLink(folder, std::move(picked)); };
    FUi.Checklist->OnOpenRef = [this](const TDocRef& ref) { FCollAdd->OpenRef(ref); };
    FUi.Checklist->OnPickSheet = [this](const TDocRef& link, const QPointF& at,
                                 std::function<void(const QString&, const QString&)> chosen) {
        // The position arrives with fractions; toPoint rounds it to whole pixels for the menu.
        FDocMenu->PickSheetForLink(link, at.toPoint(), std::move(chosen));
    };
    FUi.Checklist->OnMakeRef = [this](const QString& path, TRefPicked made) {
        FCollAdd->MakeLinkRef(path, std::move(made));
    };
    FUi.Checklist->OnRefName = [this](const TDocRef& ref) { return FCollAdd->LinkCaption(ref); };
    FUi.Checklist->OnRefPath = [this](const TDocRef& ref) { return FSearchPart->RefPath(ref); };
    FUi.Checklist->OnStatus = [this](const QString& text, bool problem) { ShowStatus(text, problem); };
    // Every change the checklist reports goes straight to SaveProfile; there is no save button in
    // between.
    FUi.Checklist->OnChanged = [this] { SaveProfile(); };
    FUi.Checklist->OnBack = [this] { ChecklistBack(); };
    FUi.Checklist->OnDialog = [this](bool open) {
        if (FHost.Dialog)
            FHost.Dialog(open);
    };
    // The checklist and the list share this area with equal stretch. A hidden widget takes no room
    // in a layout, so while the checklist is hidden the list has the whole area.
    areaColumn->addWidget(FUi.Checklist, 1);

    FUi.ListModel = new TDocRowModel(this, upDocs);
    auto* listDelegate =
        new TDocRowDelegate(FUi.ListModel, [this](const TDocRow& row, int size) { return RowIcon(row, size); }, this);
    listDelegate->SetThumbs([this](const TDocRow& row) { return TilePictures().TileThumb(false, row); });
    FUi.List = MakeList(listArea, FUi.ListModel, listDelegate);
    areaColumn->addWidget(FUi.List, 1);
    FUi.MidSplit->addWidget(listArea);
    // The pane has to become part 1 of the splitter, after the list area. The sizes, the stretch
    // factor and handle(1) below depend on that.
    PreviewPane().BuildPreviewPane(FUi.MidSplit);
    // Extra height goes to the list, and the preview keeps the height it has.
    FUi.MidSplit->setStretchFactor(0, 1);
    FUi.MidSplit->setSizes({10000, FSizes.Preview});
    FUi.MidSplit->handle(1)->setToolTip(QStringLiteral("Drag to give the list or the preview more room"));
    AddGrip(FUi.MidSplit);
    column->addWidget(FUi.MidSplit, 1);
    TrackUiList(FUi.List, upDocs);
    AddWheelClaim(FUi.List, [this](int delta) { return WheelTileZoom(false, delta); });
    return mid;
}

// Only reacts and never swallows: every event goes on to the base class, whose answer is returned.
// The fitting therefore runs before the watched widget handles the event itself.
bool TDocsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FUi.Body && event->type() == QEvent::Resize)
        FitSidesSafely();
    else if (watched == FUi.Toolbar && event->type() == QEvent::Resize)
        FitToolbar();
    else if ((watched == FUi.ListRow || watched == FUi.ViewBtn || watched == FUi.PreviewBtn ||
              watched == FUi.CollSortBtn || watched == FUi.TileMinus) &&
             (event->type() == QEvent::Resize || event->type() == QEvent::ShowToParent ||
              event->type() == QEvent::HideToParent))
        FitSortButtons();  // the title and the sort buttons share what the other buttons leave
    // ShowToParent and HideToParent tell of a button's own show or hide, even while the page
    // itself is not on screen, so the header is already fitted when the page appears.
    return TEmbeddedPage::eventFilter(watched, event);
}

}  // namespace pelidor
