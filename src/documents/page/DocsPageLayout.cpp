#include "documents/page/DocsPage.h"

#include "core/Basics.h"
#include "documents/page/DocsPageWidgets.h"
#include "documents/page/tree/FolderTree.h"
#include "look/Gloss.h"
#include "look/Grip.h"
#include "look/InterfaceFonts.h"
#include "look/SearchHelp.h"
#include "look/Zoom.h"
#include "checklists/ChecklistView.h"
#include "documents/page/collections/DocsAskBar.h"
#include "documents/page/collections/DocsCollAdd.h"
#include "documents/page/collections/DocsCollSort.h"
#include "documents/page/opening/DocsDocMenu.h"
#include "documents/page/opening/DocsOpening.h"
#include "documents/page/opening/DocsPlugCard.h"
#include "documents/page/panes/DocsPreview.h"
#include "documents/page/pointer/DocsPointer.h"
#include "documents/page/pointer/DocsTypeChips.h"
#include "documents/page/reading/DocsSearch.h"
#include "documents/page/settings/DocsSettingsSection.h"
#include "documents/page/thumbs/DocsTilePictures.h"
#include "documents/page/tree/DocsBrowsing.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace pelidor {

using namespace docs;

// ---- the controls ---------------------------------------------------------------------------

namespace {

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
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A header row of a column: its height follows the panel-title font.
QWidget* HeaderRow(QWidget* parent, int height, QHBoxLayout*& row)
{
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
    label->setMinimumHeight(0);
    label->setMaximumHeight(QWIDGETSIZE_MAX);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TrackUiText(label, upPanelTitle, 15, true);
    return label;
}

// A button of a header row: margins 1 above and below, a left margin of its own.
void AddHeaderButton(QHBoxLayout* row, QWidget* button, int left)
{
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
    GlossFluentCard(part, -1);
    part->layout()->setContentsMargins(padding, padding, padding, padding);
}

QSplitter* MakeSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setHandleWidth(14);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

}  // namespace

void TDocsPage::BuildControls()
{
    FTreeWant = ReadSizeSetting(Stored(QStringLiteral("TreeWidth")), 220, 120, 800);
    FPlacesWant = ReadSizeSetting(Stored(QStringLiteral("PlacesWidth")), 240, 160, 800);
    FCollHeight = ReadSizeSetting(Stored(QStringLiteral("CollectionsHeight")), 260, 60, 1200);
    FFavWant = ReadSizeSetting(Stored(QStringLiteral("FavoritesWidth")), 300, 160, 900);
    FPreviewHeight = ReadSizeSetting(Stored(QStringLiteral("PreviewHeight")), 260, 80, 1500);
    const bool treeShown = TreeShownValue(Stored(QStringLiteral("TreeShown")));

    auto* outer = Bare(new QVBoxLayout(this));
    BuildToolbar(outer);

    // The bars of later parts of the page stand here, hidden until they are shown.
    Opening().BuildPasswordBar();
    AskBar().BuildAskBar();
    Plug().BuildPlugBar();
    TypeChips().BuildTypeRow();
    outer->addWidget(FTypeRow);

    FInfo = MakeLabel(this, QString(), 12, ThemeMutedTextColor(), false);
    FInfo->setFixedHeight(20);
    outer->addWidget(FInfo);
    outer->addSpacing(6);

    auto* bodyRow = Bare(new QHBoxLayout);
    outer->addLayout(bodyRow, 1);  // owned at once, also when a later step throws
    FTreeStripBox = new QWidget(this);
    auto* stripBox = new QHBoxLayout(FTreeStripBox);
    stripBox->setContentsMargins(0, 0, 6, 0);
    FTreeStrip = new QFrame(FTreeStripBox);
    FTreeStrip->setObjectName(QStringLiteral("TreeStrip"));
    FTreeStrip->setFixedWidth(18);
    FTreeStrip->setCursor(Qt::PointingHandCursor);
    FTreeStrip->setToolTip(QStringLiteral("Show the folder tree (every folder on this computer, like Explorer)"));
    FTreeStrip->setStyleSheet(QStringLiteral("QFrame#TreeStrip { background: %1; border: 1px solid %2; "
                                             "border-radius: 3px; }")
                                  .arg(ColorToHex(ThemeChipColor()), ColorToHex(ThemeLineColor())));
    FTreeStrip->installEventFilter(this);
    auto* stripLayout = new QVBoxLayout(FTreeStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* mark = MakeLabel(FTreeStrip, QStringLiteral("\u00BB"), 14, ThemeTextColor(), true);
    mark->setAlignment(Qt::AlignCenter);
    mark->setFixedHeight(28);
    stripLayout->addWidget(mark);
    stripLayout->addStretch();
    stripBox->addWidget(FTreeStrip);
    bodyRow->addWidget(FTreeStripBox);

    FBody = new TColumnRow(this, [this] { return ColumnsLeast(); });
    FBody->setHandleWidth(14);
    FBody->setChildrenCollapsible(false);
    FBody->setObjectName(QStringLiteral("DocsColumns"));
    FBody->addWidget(BuildTreeColumn());
    FBody->addWidget(BuildPlacesSide());
    FBody->addWidget(BuildMiddle());
    FBody->addWidget(BuildFavoritesSide());
    FBody->setStretchFactor(2, 1);
    FBody->handle(1)->setToolTip(QStringLiteral("Drag to make the folder tree wider or narrower"));
    FBody->handle(2)->setToolTip(QStringLiteral("Drag to make Collections and Places wider or narrower"));
    FBody->handle(3)->setToolTip(QStringLiteral("Drag to make Favorites wider or narrower"));
    AddGrip(FBody);
    FBody->installEventFilter(this);
    bodyRow->addWidget(FBody, 1);
    if (IsFluentLook())
        for (QWidget* column : {FTree, FPlacesSide, FMid, FFavSide})
            FluentCard(column, 8);
    Browsing().SetTreeShown(treeShown);

    // The drop markers of dragging, over everything and never in the pointer's way.
    FDropLine = new QFrame(this);
    FDropLine->setFixedHeight(3);
    FDropLine->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ColorToHex(ThemeAccentColor())));
    FDropBox = new QFrame(this);
    FDropBox->setStyleSheet(
        QStringLiteral("background: transparent; border: 2px solid %1;").arg(ColorToHex(ThemeAccentColor())));
    for (QFrame* marker : {FDropLine, FDropBox}) {
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->hide();
    }

    connect(&UiFontsBroadcaster(), &TUiFontsBroadcaster::UiFontsChangedMessage, this, [this] { RemeasureLists(); });
    connect(&ZoomBroadcaster(), &TZoomBroadcaster::ZoomChanged, this, [this] {
        RemeasureLists();
        FitSidesSafely();
    });

    Pointer().HookPointer();
    WatchSplitters();

    // The first state: the lists as they are before the profile is read.
    PreviewPane().SyncPreview();
    FillPlaces();
    FillFavorites();
    const QString kind = FListKind;
    FillList(QStringLiteral("Recent"), {}, false, QStringLiteral("Loading..."));
    FListKind = kind;  // no kind yet: the view button stays hidden
    UpdateViewButtons();
}

QList<QWidget*> TDocsPage::DropMarkers() const
{
    return {FDropLine, FDropBox};
}

void TDocsPage::RemeasureLists()
{
    for (auto [list, model] : {std::pair{FList, FListModel}, std::pair{FFavList, FFavModel},
                               std::pair{FPlaces, FPlacesModel}, std::pair{FColls, FCollModel}}) {
        model->Remeasure();
        ApplyViewLayout(list, *model);
    }
}

void TDocsPage::BuildToolbar(QVBoxLayout* outer)
{
    FToolbar = new QWidget(this);
    FToolbar->setObjectName(QStringLiteral("DocsToolbar"));
    auto* row = Bare(new QHBoxLayout(FToolbar));
    FSearch = new QLineEdit(FToolbar);
    FSearch->setObjectName(QStringLiteral("DocsSearch"));
    FSearch->setPlaceholderText(QStringLiteral("Search documents: type part of a file or folder name"));
    FSearch->setToolTip(QStringLiteral(
        "Type to search the folders set in Settings > Documents. Several words: all must be in the file name (or "
        "its folders, with Folder names too on). a | b finds either, !word leaves out names with that word. Up and "
        "Down pick a document, Enter opens it, Esc clears the box."));
    connect(FSearch, &QLineEdit::textChanged, this, [this] { Pointer().SearchTyping(); });
    AddClearButton(FSearch);
    QPushButton* help = AddSearchHelpButton(FToolbar, FSearch, TSearchHelpTopic::shDocuments);
    FBrowseBtn = MakeButton(FToolbar, QStringLiteral("Browse \u25BE"),
                            QStringLiteral("Browse a folder... or Pick a file... anywhere. Browse a folder: look "
                                           "through any folder here, also one that is not in your Documents folders "
                                           "(it is not added and not read into the file list). Click a sub-folder to "
                                           "go in. Star a file or put it in a collection and Pelidorion remembers it "
                                           "so your other computers find it too (Dropbox, OneDrive, USB disks)."),
                            28, 84);
    FReindexBtn = MakeButton(FToolbar, QStringLiteral("Refresh folders"),
                             QStringLiteral("Lists the files in your Documents folders again (it happens by itself "
                                            "every 10 minutes, slowly, without slowing the computer). The search "
                                            "keeps working meanwhile."),
                             28, 120);
    connect(FReindexBtn, &QPushButton::clicked, this, [this] { FSettingsSection->FindRootsAgainClick(); });
    connect(FBrowseBtn, &QPushButton::clicked, this, [this] { Browsing().BrowseClick(); });
    const bool gloss = IsGlossLook();
    const bool fluent = !gloss && IsFluentLook();
    if (gloss) {
        // The search box stands 10 in from the top and the bottom of the tall row.
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 10, 0, 10);
        box->addWidget(FSearch);
        row->addLayout(box, 1);
    } else {
        row->addWidget(FSearch, 1);
    }
    row->addSpacing(4);
    row->addWidget(help);
    row->addSpacing(4);
    row->addWidget(FBrowseBtn);
    row->addSpacing(8);
    row->addWidget(FReindexBtn);
    int height = 34;
    int bottom = 4;
    if (gloss) {
        height = 58;
        row->setContentsMargins(6, 4, 6, 4);
        FToolbar->setToolTip(QStringLiteral("Search your documents"));
        FBrowseBtn->setFixedWidth(int(MeasureTextWidth(FBrowseBtn->text(), 22, 72, false)));
        FReindexBtn->setFixedWidth(int(MeasureTextWidth(FReindexBtn->text(), 22, 96, false)));
        for (QPushButton* button : {FBrowseBtn, FReindexBtn}) {
            // Tall: the glyph over the caption, as high as the row.
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
            button->setMinimumHeight(0);
            button->setMaximumHeight(QWIDGETSIZE_MAX);
            GlossTool(button);
        }
        GlossPanel(FToolbar);
    } else if (fluent) {
        height = 44;
        bottom = 8;
        FToolbar->setToolTip(QStringLiteral("Search your documents"));
        FluentCard(FToolbar, 7);
    }
    FToolbar->setFixedHeight(height);
    outer->addWidget(FToolbar);
    outer->addSpacing(bottom);
    FToolbarBottom = bottom;
}

QWidget* TDocsPage::BuildTreeColumn()
{
    const auto make = DocsSeams().MakeTree;
    FTree = make ? make(this) : nullptr;
    if (!FTree) {
        TFolderTree*& tree = Browsing().FFolderTree;
        tree = new TFolderTree(this);
        tree->OnPick = [this](const QString& path) { Browsing().TreePicked(path); };
        tree->OnMenu = [this](const QString& path, const QPoint& at) { Browsing().ShowTreeMenu(path, at); };
        tree->OnHide = [this] { Browsing().SetTreeShown(false); };
        FTree = tree;
    }
    if (!FTree->layout())
        (new QVBoxLayout(FTree))->setContentsMargins(0, 0, 0, 0);
    FTree->setMinimumWidth(120);
    return FTree;
}

QWidget* TDocsPage::BuildPlacesSide()
{
    FPlacesSide = new QWidget(this);
    FPlacesSide->setObjectName(QStringLiteral("PlacesColumn"));
    QWidget* side = FPlacesSide;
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
    newBox->setContentsMargins(0, 0, 0, 2);
    newBox->addWidget(newColl);
    collRow->addLayout(newBox);
    column->addWidget(collHead);

    auto icons = [this](const TDocRow& row, int size) { return RowIcon(row, size); };
    FCollSplit = MakeSplitter(Qt::Vertical, side);
    FCollModel = new TDocRowModel(this, upColls);
    FColls = MakeList(FCollSplit, FCollModel, new TDocRowDelegate(FCollModel, icons, this));
    FColls->setToolTip(QStringLiteral(
        "Click a collection to see its documents. Double-click it to fold or open the collections inside it; + and "
        "- (with the mouse here) open or fold all of them. Right-click it to rename it, pick its colour, move it, "
        "delete it or make a collection inside it. Drag a collection up or down to change the order. Drag a "
        "document onto a collection to add it; from one of your collections it moves there (hold Ctrl to keep it "
        "in both)."));
    FColls->setMinimumHeight(60);
    FCollSplit->addWidget(FColls);

    auto* placesBlock = new QWidget(FCollSplit);
    auto* placesColumn = Bare(new QVBoxLayout(placesBlock));
    QHBoxLayout* placesRow = nullptr;
    QWidget* placesHead = HeaderRow(placesBlock, 28, placesRow);
    QLabel* places = HeaderLabel(placesHead, QStringLiteral("Places"));
    places->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const double placesWidth = MeasureTextWidth(QStringLiteral("Places"), 0, 40, true) * 15 / 12 + 6;
    places->setFixedWidth(int(std::lround(placesWidth)));
    TrackUiSize(places, upPanelTitle, placesWidth, 0);
    placesRow->addWidget(places);
    QLabel* indexed = MakeLabel(placesHead, QStringLiteral("indexed locations"), 11, ThemeMutedTextColor(), false);
    QFont italic = indexed->font();
    italic.setItalic(true);
    indexed->setFont(italic);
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
    FPlacesModel = new TDocRowModel(this, upPlaces);
    FPlaces = MakeList(placesBlock, FPlacesModel, new TDocRowDelegate(FPlacesModel, icons, this));
    placesColumn->addWidget(FPlaces, 1);
    FCollSplit->addWidget(placesBlock);
    FCollSplit->setStretchFactor(1, 1);
    FCollSplit->setSizes({FCollHeight, 10000});
    FCollSplit->handle(1)->setToolTip(QStringLiteral("Drag to give Collections or Places more room"));
    AddGrip(FCollSplit);
    column->addWidget(FCollSplit, 1);
    TrackUiList(FPlaces, upPlaces);
    TrackUiList(FColls, upColls);
    side->setMinimumWidth(160);
    return side;
}

QWidget* TDocsPage::BuildFavoritesSide()
{
    FFavSide = new QWidget(this);
    FFavSide->setObjectName(QStringLiteral("FavoritesColumn"));
    QWidget* side = FFavSide;
    auto* column = Bare(new QVBoxLayout(side));
    QHBoxLayout* row = nullptr;
    QWidget* head = HeaderRow(side, 28, row);
    FFavView = ViewFromText(Stored(QStringLiteral("ViewFavorites")));
    row->addWidget(HeaderLabel(head, QStringLiteral("Favorites")), 1);
    FFavTileMinus = MakeButton(head, QStringLiteral("\u2212"), kTileMinusHint, 0, 26);
    FFavTilePlus = MakeButton(head, QStringLiteral("+"), kTilePlusHint, 0, 26);
    FFavViewBtn = MakeButton(head, QString(),
                             QStringLiteral("How Favorites look: Details (name, folder, date and size, description), "
                                            "Tiles (big icons), Pictures (the pictures themselves) or Names only (one "
                                            "short line each)"),
                             28, 80);
    AddHeaderButton(row, FFavTileMinus, 6);
    AddHeaderButton(row, FFavTilePlus, 2);
    AddHeaderButton(row, FFavViewBtn, 0);
    column->addWidget(head);
    connect(FFavTileMinus, &QPushButton::clicked, this, [this] { TileButtonClick(true, false); });
    connect(FFavTilePlus, &QPushButton::clicked, this, [this] { TileButtonClick(true, true); });
    connect(FFavViewBtn, &QPushButton::clicked, this, [this] { ShowViewMenu(true, FFavViewBtn); });
    FFavModel = new TDocRowModel(this, upFavs);
    auto* favDelegate =
        new TDocRowDelegate(FFavModel, [this](const TDocRow& row, int size) { return RowIcon(row, size); }, this);
    favDelegate->SetThumbs([this](const TDocRow& row) { return TilePictures().TileThumb(true, row); });
    FFavList = MakeList(side, FFavModel, favDelegate);
    column->addWidget(FFavList, 1);
    TrackUiList(FFavList, upFavs);
    AddWheelClaim(FFavList, [this](int delta) { return WheelTileZoom(true, delta); });
    ReadTileSizeOf(true);
    side->setMinimumWidth(160);
    return side;
}

QWidget* TDocsPage::BuildMiddle()
{
    FMid = new QWidget(this);
    FMid->setObjectName(QStringLiteral("ListColumn"));
    FMid->setMinimumWidth(1);  // its buttons give way inside it, never over the other columns
    QWidget* mid = FMid;
    auto* column = Bare(new QVBoxLayout(mid));
    QHBoxLayout* head = nullptr;
    FListRow = HeaderRow(mid, 28, head);
    FListTitle = HeaderLabel(FListRow, QStringLiteral("Recent"));
    head->addWidget(FListTitle, 1);
    FCollSortBtn = MakeButton(FListRow, QStringLiteral("Sort \u25BE"),
                              QStringLiteral("Sorts the collection A to Z, Z to A, by date or by size, and keeps the "
                                             "new order. With two or more items picked (Ctrl+click, Shift+click) only "
                                             "those are sorted, in the places they take now."),
                              28, 80);
    FCollSortBtn->hide();
    connect(FCollSortBtn, &QPushButton::clicked, this, [this] { CollSort().SortButtonClick(); });
    Search().BuildSortBox(FListRow);
    FTileMinus = MakeButton(FListRow, QStringLiteral("\u2212"), kTileMinusHint, 0, 26);
    FTilePlus = MakeButton(FListRow, QStringLiteral("+"), kTilePlusHint, 0, 26);
    FViewBtn = MakeButton(FListRow, QString(),
                          QStringLiteral("How this list looks: Details (name, folder, date and size, description), "
                                         "Tiles (big icons, the name under them), Pictures (the pictures themselves) "
                                         "or Names only (one short line each). Search results, the files of a folder "
                                         "and collections each keep their own."),
                          28, 80);
    FPreviewBtn = MakeButton(FListRow, QStringLiteral("\u2713 Preview"),
                             QStringLiteral("Show or hide the preview of the picked file under the list. Also in "
                                            "Settings > Documents. While the preview is in its own window, this "
                                            "brings that window to the front."),
                             28, 80);
    FPreviewBtn->setObjectName(QStringLiteral("PreviewButton"));
    AddHeaderButton(head, FCollSortBtn, 0);
    head->addWidget(FSortBox);
    AddHeaderButton(head, FTileMinus, 6);
    AddHeaderButton(head, FTilePlus, 2);
    AddHeaderButton(head, FViewBtn, 6);
    AddHeaderButton(head, FPreviewBtn, 6);
    column->addWidget(FListRow);
    connect(FTileMinus, &QPushButton::clicked, this, [this] { TileButtonClick(false, false); });
    connect(FTilePlus, &QPushButton::clicked, this, [this] { TileButtonClick(false, true); });
    connect(FViewBtn, &QPushButton::clicked, this, [this] { ShowViewMenu(false, FViewBtn); });

    FMidSplit = MakeSplitter(Qt::Vertical, mid);
    auto* listArea = new QWidget(FMidSplit);
    auto* areaColumn = Bare(new QVBoxLayout(listArea));
    FCheck = new TChecklistView(listArea, FProfile.get());
    FCheck->hide();
    FCheck->OnMenu = [this](const QStringList& captions, const QList<TCheckAction>& actions, const QPointF& at) {
        if (FHost.TextMenu)
            FHost.TextMenu(captions, actions, at);
    };
    FCheck->OnAsk = [this](const QString& prompt, const QString& text, std::function<void(const QString&)> answer,
                           bool emptyOk) { FAskBarPart->ShowAsk(prompt, text, std::move(answer), emptyOk); };
    FCheck->OnAskLines = [this](const QString& prompt, const QString& text,
                                std::function<void(const QString&)> answer, bool emptyOk,
                                bool code) { FAskBarPart->ShowAskLines(prompt, text, std::move(answer), emptyOk, code); };
    FCheck->OnPick = [this](bool folder, TRefPicked picked) { FCollAdd->PickLink(folder, std::move(picked)); };
    FCheck->OnOpenRef = [this](const TDocRef& ref) { FCollAdd->OpenRef(ref); };
    FCheck->OnPickSheet = [this](const TDocRef& link, const QPointF& at,
                                 std::function<void(const QString&, const QString&)> chosen) {
        FDocMenu->PickSheetForLink(link, at.toPoint(), std::move(chosen));
    };
    FCheck->OnMakeRef = [this](const QString& path, TRefPicked made) { FCollAdd->MakeLinkRef(path, std::move(made)); };
    FCheck->OnRefName = [this](const TDocRef& ref) { return FCollAdd->LinkCaption(ref); };
    FCheck->OnRefPath = [this](const TDocRef& ref) { return FSearchPart->RefPath(ref); };
    FCheck->OnStatus = [this](const QString& text, bool problem) { ShowStatus(text, problem); };
    FCheck->OnChanged = [this] { SaveProfile(); };
    FCheck->OnBack = [this] { ChecklistBack(); };
    FCheck->OnDialog = [this](bool open) {
        if (FHost.Dialog)
            FHost.Dialog(open);
    };
    areaColumn->addWidget(FCheck, 1);

    FListModel = new TDocRowModel(this, upDocs);
    auto* listDelegate =
        new TDocRowDelegate(FListModel, [this](const TDocRow& row, int size) { return RowIcon(row, size); }, this);
    listDelegate->SetThumbs([this](const TDocRow& row) { return TilePictures().TileThumb(false, row); });
    FList = MakeList(listArea, FListModel, listDelegate);
    areaColumn->addWidget(FList, 1);
    FMidSplit->addWidget(listArea);
    PreviewPane().BuildPreviewPane(FMidSplit);
    FMidSplit->setStretchFactor(0, 1);
    FMidSplit->setSizes({10000, FPreviewHeight});
    FMidSplit->handle(1)->setToolTip(QStringLiteral("Drag to give the list or the preview more room"));
    AddGrip(FMidSplit);
    column->addWidget(FMidSplit, 1);
    TrackUiList(FList, upDocs);
    AddWheelClaim(FList, [this](int delta) { return WheelTileZoom(false, delta); });
    return mid;
}

bool TDocsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBody && event->type() == QEvent::Resize)
        FitSidesSafely();
    else if ((watched == FListRow || watched == FViewBtn || watched == FPreviewBtn) && event->type() == QEvent::Resize)
        FitSortButtons();
    else if (watched == FTreeStrip && event->type() == QEvent::MouseButtonRelease)
        Browsing().ShowTree();
    return TEmbeddedPage::eventFilter(watched, event);
}

}  // namespace pelidor
