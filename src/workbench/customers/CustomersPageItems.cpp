// The right column of the Customers page: the head with the counts, the add card, the
// item list with its tick boxes and computer links, the item menu and the item editor.

#include "workbench/customers/CustomersPage.h"

#include "app/PageWindow.h"
#include "computers/AssetKey.h"
#include "computers/ComputerStore.h"
#include "core/Basics.h"
#include "core/LookServices.h"
#include "core/Remote.h"
#include "look/InterfaceFonts.h"
#include "look/Palette.h"
#include "look/RoundBox.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "look/Zoom.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace pelidor {

namespace {

// The data roles FillItems sets on a row, read by the delegate and the mouse handlers. irTag holds
// the row's index in FShownItems, or -1 for the placeholder row of an empty list; irSelected marks
// the item open in the editor, as the list has no Qt selection.
enum TItemRole { irTag = Qt::UserRole, irDetail, irDone, irWaiting, irLink, irSelected };

// A rounded card: the card colour inside a line.
class TCardBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { PaintRoundBox(this, 6, ThemeCardColor(), ThemeLineColor(), 1); }
};

// An item row: tick box, title and detail line, the computer link at the right end.
class TItemRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A row is 44 units high. FitAddCard and FitEditRoom reckon the list's room with the same 44,
    // so a new height has to be changed there too. The width of 0 leaves the row as wide as the
    // list.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, ToPixels(44)); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRect r = option.rect;
        const QColor muted = ToQColor(ThemeMutedTextColor());
        // The placeholder row of an empty list: its text alone, muted and cut with "…", then out.
        // The painter is restored on this path as well as at the end, because the view goes on
        // painting with the same painter.
        if (index.data(irTag).toInt() < 0) {
            painter->setFont(RowFont(option.font, 13, false));
            painter->setPen(muted);
            const QRect text = r.adjusted(ToPixels(8), 0, 0, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(painter->font())
                                  .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
            painter->restore();
            return;
        }
        // The highlight comes from the row's data, so it follows FEditId as it was when FillItems
        // last ran.
        if (index.data(irSelected).toBool())
            painter->fillRect(r, ToQColor(ThemeAccentOverlayColor()));
        const bool done = index.data(irDone).toBool();
        const bool waiting = index.data(irWaiting).toBool();
        // The tick box.
        const QRectF box(r.left() + ToPixels(11), r.top() + ToPixels(14), ToPixels(16), ToPixels(16));
        // The box lies 11 units from the left and 14 from the top; with its 16 units of height
        // that leaves 14 below it in a row of 44, so it stands in the middle.
        const QColor good = ToQColor(ThemeGoodColor());
        painter->setPen(QPen(done ? good : muted, ToPixels(1.5)));
        painter->setBrush(done ? QBrush(good) : Qt::NoBrush);
        // A pen is drawn half on each side of its path, so the outline is pulled in by 0.75 to
        // keep the stroke from spilling out of the square.
        painter->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), ToPixels(3), ToPixels(3));
        if (done) {
            // The area of the tick: 10 by 8 units inside the box of 16. The stroke starts at its
            // left edge a little below the middle, drops to the bottom 4 units in and rises to the
            // top right corner.
            const QRectF mark = box.adjusted(ToPixels(3), ToPixels(4), -ToPixels(3), -ToPixels(4));
            QPainterPath path;
            path.moveTo(mark.left(), mark.top() + mark.height() * 5 / 9);
            path.lineTo(mark.left() + mark.width() * 4 / 10, mark.bottom());
            path.lineTo(mark.right(), mark.top());
            painter->setPen(QPen(ToQColor(ReadableTextColor(ThemeGoodColor())), ToPixels(2)));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
        // The computer link.
        int textRight = r.right();
        const QString link = index.data(irLink).toString();
        if (!link.isEmpty()) {
            const QFont font = RowFont(option.font, 12, false, true);
            // A link takes at most 220 units and a longer name is cut short. ItemsMouseUp finds
            // the clicked part through ItemHitAt, which works from the item and the row's width,
            // so the place drawn here has to agree with what that function takes for the link.
            const int width = ToPixels(std::min(220.0, MeasureTextWidth(link, 24, 60, false)));
            const QRect place(r.right() - ToPixels(10) - width, r.top(), width, r.height());
            painter->setFont(font);
            painter->setPen(ToQColor(ThemeAccentColor()));
            painter->drawText(place, Qt::AlignRight | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(link, Qt::ElideRight, width));
            // The title and the detail end 8 units before the link. At a scale of 1, a row 400
            // wide with a link of 100 has the link at 289, so the text runs from 40 to 281, which
            // is 241 wide. Without a link it runs to the row's right edge.
            textRight = place.left() - ToPixels(8);
        }
        // Title and detail.
        const int left = r.left() + ToPixels(40);
        // In a very narrow column the link can reach left of where the text starts; the width then
        // stops at 0 instead of turning negative.
        const int width = std::max(0, textRight - left);
        QFont titleFont = RowFont(option.font, 13, false);
        titleFont.setStrikeOut(done);
        painter->setFont(titleFont);
        painter->setPen(done || waiting ? muted : ToQColor(ThemeTextColor()));
        painter->drawText(QRect(left, r.top() + ToPixels(2), width, ToPixels(22)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        const QFont detailFont = RowFont(option.font, 11, false);
        painter->setFont(detailFont);
        painter->setPen(muted);
        painter->drawText(QRect(left, r.top() + ToPixels(24), width, ToPixels(18)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(detailFont).elidedText(index.data(irDetail).toString(), Qt::ElideRight, width));
        painter->restore();
    }
};

// Makes a button of a fixed width, rounded up so that a measured caption does not lose its last
// pixel. It takes no keyboard focus, so a click on Copy list or Show done leaves the cursor in the
// box being typed in.
QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& hint, double width)
{
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    button->setFixedWidth(int(std::ceil(width)));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A row of the editor: a caption 110 wide, then the controls.
QHBoxLayout* EditorRow(QWidget* box, QVBoxLayout* rows, const QString& caption, int height)
{
    // The captions are 110 wide, 92 in a narrow column (ArrangeRows).
    auto [row, layout] = NewFixedRow(box, height);
    QLabel* label = NewLabel(row, caption, 12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    // ArrangeRows finds the captions by this object name to give them one common width; a caption
    // without it would keep its 110.
    label->setObjectName(QStringLiteral("EditorCaption"));
    label->setFixedWidth(110);
    // The caption is the first entry of the row, so the controls ArrangeRows puts into the
    // computer row and the day row go in from index 1.
    layout->addWidget(label, 0, Qt::AlignTop);
    rows->addWidget(row);
    rows->addSpacing(4);
    return layout;
}

}  // namespace

// ---- the column ------------------------------------------------------------------------------------

void TCustomersPage::BuildItemsSide(QWidget* side)
{
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(8, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QGridLayout();
    titleRow->setHorizontalSpacing(6);
    titleRow->setVerticalSpacing(4);
    FTitleGrid = titleRow;
    FTitle = NewLabel(side, QStringLiteral("Next visit"), 17, ThemeTextColor(), true, TLabelForm().Height(0));
    FTitle->setObjectName(QStringLiteral("VisitTitle"));
    // A widget that lets the mouse through gets no tooltip event. RefreshHead sets a hint on the
    // title, so the title has to take the mouse.
    FTitle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FTitle->setMinimumWidth(60);
    FTitle->setMaximumWidth(300);
    ElideLabel(FTitle);
    TrackUiText(FTitle, upPanelTitle, 17, true);
    FCount = NewLabel(side, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    FCount->setObjectName(QStringLiteral("VisitCount"));
    FCount->setContentsMargins(10, 4, 0, 0);
    FCount->setMinimumWidth(0);
    // With the Ignored policy the length of the count text asks no width of the column; the count
    // takes what the title and the buttons leave.
    FCount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FCopyBtn = NewButton(side, QStringLiteral("Copy list"),
                         QStringLiteral("Copy the open items as plain text, to paste into a phone note or an email before "
                                        "the visit"),
                         MeasureTextWidth(QStringLiteral("Copy list"), 28, 80, false));
    FCopyBtn->setObjectName(QStringLiteral("CopyList"));
    connect(FCopyBtn, &QPushButton::clicked, this, [this] { CopyListClick(); });
    // The width is measured with "(999)" behind the caption, so the button need not change its
    // size when RefreshHead puts a count of up to three digits into it.
    FDoneBtn = NewButton(side, QStringLiteral("Show done"),
                         QStringLiteral("Also list the items that were done, newest first, with who did them and when"),
                         MeasureTextWidth(QStringLiteral("Show done (999)"), 28, 90, false));
    FDoneBtn->setObjectName(QStringLiteral("ShowDone"));
    // Kept as a number of units: ArrangeRows turns it into pixels to see whether the two title
    // buttons fit side by side, and sets the button's width from it again after a change of
    // layout.
    FDoneUnits = FDoneBtn->maximumWidth();
    FDoneBtn->setCheckable(true);
    // The head and the list both depend on whether the button is down, so both are made again;
    // with one of them left out, the caption and the rows would disagree.
    connect(FDoneBtn, &QPushButton::toggled, this, [this] {
        RefreshHead();
        FillItems();
    });
    titleRow->addWidget(FTitle, 0, 0);
    titleRow->addWidget(FCount, 0, 1);
    titleRow->addWidget(FCopyBtn, 0, 2);
    titleRow->addWidget(FDoneBtn, 0, 3);
    FTitleButtons = new QHBoxLayout();
    FTitleButtons->setContentsMargins(0, 0, 0, 0);
    FTitleButtons->setSpacing(6);
    titleRow->addLayout(FTitleButtons, 2, 0, 1, 4);  // the buttons' row in a narrow column
    titleRow->setColumnStretch(1, 1);
    auto* titleBox = new QWidget(side);
    titleBox->setObjectName(QStringLiteral("VisitTitleBox"));
    titleBox->setFixedHeight(TitleBoxHeight(false));
    titleBox->setLayout(titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    // ArrangeRows reaches the title box as the parent of FTitle to set its height, so the title
    // has to stay a direct child of this box.
    FTitle->setParent(titleBox);
    FCount->setParent(titleBox);
    FCopyBtn->setParent(titleBox);
    FDoneBtn->setParent(titleBox);
    column->addWidget(titleBox);
    column->addSpacing(4);

    // The add card.
    FAddCard = new TCardBox(side);
    FAddCard->setObjectName(QStringLiteral("AddCard"));
    // The 74 units are the margins of 6 and 10, the heading of 22, the gap of 2 and 34 for the one
    // add row. In a narrow column AddCardHeight gives 142, which leaves 102: three rows of 30 with
    // two gaps of 6.
    FAddCard->setFixedHeight(74);
    auto* card = new QVBoxLayout(FAddCard);
    card->setContentsMargins(10, 6, 10, 10);
    card->setSpacing(0);
    QLabel* addHead
        = NewLabel(FAddCard, QStringLiteral("Add a new item"), 12, ThemeMutedTextColor(), true, TLabelForm().Height(0));
    addHead->setFixedHeight(22);
    card->addWidget(addHead);
    card->addSpacing(2);
    FAddRow = new QWidget(FAddCard);
    FAddRow->setObjectName(QStringLiteral("AddRow"));
    FAddGrid = new QGridLayout(FAddRow);
    FAddGrid->setContentsMargins(0, 0, 0, 0);
    FAddGrid->setSpacing(6);
    FNewText = new QLineEdit(FAddRow);
    FNewText->setObjectName(QStringLiteral("NewText"));
    FNewText->setMaxLength(500);
    FNewText->setToolTip(QStringLiteral("A small job for the next time someone is at this customer, such as \"Replace "
                                        "the toner upstairs\""));
    FNewPerson = new QLineEdit(FAddRow);
    FNewPerson->setObjectName(QStringLiteral("NewPerson"));
    FNewPerson->setFixedWidth(170);
    FNewPerson->setPlaceholderText(QStringLiteral("For whom (optional)"));
    FNewPerson->setToolTip(QStringLiteral("Optional: the person at the customer it is for, such as Tovrin (reception)"));
    FNewComp = NewButton(FAddRow, QStringLiteral("Computer: none"),
                         QStringLiteral("Optional: the computer it is about, picked from this customer's computers"), 170);
    FNewComp->setObjectName(QStringLiteral("NewComputer"));
    FAddBtn = NewButton(FAddRow, QStringLiteral("Add"),
                        QStringLiteral("Put it on this customer's Next visit list (Enter in the box does the same)"),
                        MeasureTextWidth(QStringLiteral("Add"), 48, 84, false));
    FAddBtn->setObjectName(QStringLiteral("AddItem"));
    card->addWidget(FAddRow, 1);
    connect(FNewText, &QLineEdit::returnPressed, this, [this] { AddClick(); });
    connect(FNewPerson, &QLineEdit::returnPressed, this, [this] { AddClick(); });
    connect(FAddBtn, &QPushButton::clicked, this, [this] { AddClick(); });
    // The pick goes into the page's fields and AddClick copies it from there into the new item.
    // The button's caption is for the eye alone.
    connect(FNewComp, &QPushButton::clicked, this, [this] {
        PickComputer(FNewComp, [this](const QString& key, const QString& name) {
            FNewAssetKey = key;
            FNewAssetName = name;
            SetComputerButton(FNewComp, name);
        });
    });
    column->addWidget(FAddCard);
    column->addSpacing(12);

    FNote = NewLabel(side, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    FNote->setObjectName(QStringLiteral("VisitNote"));
    FNote->setFixedHeight(20);
    FNote->hide();
    column->addWidget(FNote);

    FListHead = NewLabel(side, QStringLiteral("On the list"), 13, ThemeTextColor(), true, TLabelForm().Height(0));
    FListHead->setObjectName(QStringLiteral("ListHead"));
    FListHead->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    FListHead->setToolTip(QStringLiteral("The items already on the Next visit list"));
    FListHead->setFixedHeight(24);
    // A column narrower than the heading cuts it short with "…" instead of at its edge.
    FListHead->setMinimumWidth(0);
    FListHead->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ElideLabel(FListHead);
    column->addWidget(FListHead);
    column->addSpacing(2);

    FItems = new QListWidget(side);
    FItems->setObjectName(QStringLiteral("VisitItems"));
    FItems->setFocusPolicy(Qt::NoFocus);
    // Qt's own selection is off because the highlight shows which item the editor holds, and that
    // changes through OpenEditor and CloseEditor, not through a press on a row.
    FItems->setSelectionMode(QAbstractItemView::NoSelection);
    FItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the list measure one row and use its height for the rest. This holds because the
    // delegate gives the same height to the placeholder and to the items.
    FItems->setUniformItemSizes(true);
    FItems->setToolTip(QStringLiteral("Click the box at the left to tick an item done. Click the item to change it below "
                                      "the list. Click a blue computer name to open that computer. Right-click for more."));
    FItems->setItemDelegate(new TItemRowDelegate(FItems));
    // An item view gets its mouse events on the viewport, so the filter is set there and not on
    // the list itself.
    FItems->viewport()->installEventFilter(this);
    column->addWidget(FItems, 1);

    // The editor is built before its scroll area, because the area takes FEditBox over as its
    // widget further down.
    BuildEditor(side);
    column->addSpacing(8);
    FSide = side;
    FEditRoom = new QScrollArea(side);
    FEditRoom->setObjectName(QStringLiteral("ItemEditorRoom"));
    FEditRoom->setFrameShape(QFrame::NoFrame);
    FEditRoom->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FEditRoom->setWidgetResizable(true);
    FEditRoom->setWidget(FEditBox);  // which shows it: hidden again until an item opens
    FEditBox->hide();
    FEditRoom->hide();
    FEditBox->installEventFilter(this);  // the room shows and hides with the editor
    column->addWidget(FEditRoom);
}

QPushButton* TCustomersPage::AddEditorButton(QWidget* row, const QString& caption, const QString& hint)
{
    // Unlike the page's other buttons, those at the foot of the editor take the focus, so they can
    // be reached with Tab after the boxes.
    QPushButton* button = NewButton(row, caption, hint, MeasureTextWidth(caption, 28, 64, false));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void TCustomersPage::BuildEditor(QWidget* side)
{
    FEditBox = new TCardBox(side);
    FEditBox->setObjectName(QStringLiteral("ItemEditor"));
    FEditBox->setFixedHeight(EditorHeight(false));
    auto* rows = new QVBoxLayout(FEditBox);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(0);

    QHBoxLayout* what = EditorRow(FEditBox, rows, QStringLiteral("What"), 30);
    FEdTitle = new QLineEdit(FEditBox);
    FEdTitle->setObjectName(QStringLiteral("EdTitle"));
    FEdTitle->setMaxLength(500);
    FEdTitle->setToolTip(QStringLiteral("What is to be done"));
    what->addWidget(FEdTitle, 1);

    QHBoxLayout* whom = EditorRow(FEditBox, rows, QStringLiteral("For whom"), 30);
    FEdPerson = new QLineEdit(FEditBox);
    FEdPerson->setObjectName(QStringLiteral("EdPerson"));
    FEdPerson->setFixedWidth(220);
    FEdPerson->setPlaceholderText(QStringLiteral("Nobody in particular"));
    FEdPerson->setToolTip(QStringLiteral("The person at the customer it is for (optional)"));
    FEdComp = NewButton(FEditBox, QStringLiteral("Computer: none"),
                        QStringLiteral("The computer it is about (optional): pick one of this customer's computers"), 200);
    FEdComp->setObjectName(QStringLiteral("EdComputer"));
    FEdOpenComp = NewButton(FEditBox, QStringLiteral("Open"),
                            QStringLiteral("Open this computer's window (its details, notes and work)"),
                            MeasureTextWidth(QStringLiteral("Open"), 28, 56, false));
    FEdOpenComp->setObjectName(QStringLiteral("EdOpenComputer"));
    // Hidden until there is a computer to open; from then on UpdateOpenButton decides by
    // FEdAssetKey.
    FEdOpenComp->hide();
    FEdDayLabel
        = NewLabel(FEditBox, QStringLiteral("Not before"), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    FEdDayLabel->setMinimumWidth(70);
    FEdNotBefore = new QLineEdit(FEditBox);
    FEdNotBefore->setObjectName(QStringLiteral("EdNotBefore"));
    FEdNotBefore->setFixedWidth(120);
    FEdNotBefore->setPlaceholderText(QStringLiteral("any time"));
    FEdNotBefore->setToolTip(QStringLiteral("Optional: a day such as 2027-01-15. Until then the item waits greyed at the "
                                            "end of the list and is not counted in the menu."));
    whom->addWidget(FEdPerson);
    whom->addSpacing(8);
    whom->addWidget(FEdComp);
    whom->addSpacing(4);
    whom->addWidget(FEdOpenComp);
    whom->addSpacing(16);
    whom->addWidget(FEdDayLabel);
    whom->addWidget(FEdNotBefore);
    whom->addStretch(1);
    FEdWhomRow = whom;
    // In a narrow column the computer and the day get rows of their own.
    FEdCompRow = EditorRow(FEditBox, rows, QStringLiteral("Computer"), 30);
    FEdCompRow->addStretch(1);
    FEdCompRow->parentWidget()->hide();
    FEdDayRow = EditorRow(FEditBox, rows, QStringLiteral("Not before"), 30);
    FEdDayRow->addStretch(1);
    FEdDayRow->parentWidget()->hide();
    // The pick changes just the editor's own fields and buttons. The stored item gets it when Save
    // or Done is clicked, and Close drops it.
    connect(FEdComp, &QPushButton::clicked, this, [this] {
        PickComputer(FEdComp, [this](const QString& key, const QString& name) {
            FEdAssetKey = key;
            FEdAssetName = name;
            SetComputerButton(FEdComp, name);
            UpdateOpenButton();
        });
    });
    connect(FEdOpenComp, &QPushButton::clicked, this, [this] { OpenComputer(FEdAssetKey, FEdAssetName, false); });

    QHBoxLayout* notes = EditorRow(FEditBox, rows, QStringLiteral("Notes"), 70);
    FEdNotes = new QPlainTextEdit(FEditBox);
    FEdNotes->setObjectName(QStringLiteral("EdNotes"));
    FEdNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FEdNotes->setToolTip(QStringLiteral("More about it: where, what to bring, what the customer said"));
    notes->addWidget(FEdNotes, 1);

    QHBoxLayout* doneRow = EditorRow(FEditBox, rows, QStringLiteral("What was done"), 30);
    FEdDoneNote = new QLineEdit(FEditBox);
    FEdDoneNote->setObjectName(QStringLiteral("EdDoneNote"));
    FEdDoneNote->setToolTip(QStringLiteral("A short note kept with the item when it is ticked done"));
    FEdDoneNote->setPlaceholderText(QStringLiteral("Optional, for when it is done: \"new cartridge\""));
    doneRow->addWidget(FEdDoneNote, 1);

    FEdInfo = NewLabel(FEditBox, QString(), 11, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    FEdInfo->setObjectName(QStringLiteral("EdInfo"));
    FEdInfo->setFixedHeight(18);
    FEdInfo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    rows->addWidget(FEdInfo);
    rows->addSpacing(6);
    rows->addStretch(1);  // only what the rounding of the zoom leaves

    FEdButtons = new QWidget(FEditBox);
    QWidget* buttons = FEdButtons;
    buttons->setFixedHeight(30);
    auto* buttonRow = new QGridLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    FEdSave = AddEditorButton(buttons, QStringLiteral("Save"), QStringLiteral("Keep the changes"));
    FEdDone = AddEditorButton(buttons, QStringLiteral("Done"), QStringLiteral("Tick it done (with what was done, if typed)"));
    FEdRemove = AddEditorButton(buttons, QStringLiteral("Remove"),
                                QStringLiteral("Take it off the list (added by mistake). Done items are better ticked "
                                               "done: they stay as history."));
    FEdClose = AddEditorButton(buttons, QStringLiteral("Close"), QStringLiteral("Close without saving"));
    FEdSave->setObjectName(QStringLiteral("EdSave"));
    FEdDone->setObjectName(QStringLiteral("EdDone"));
    FEdRemove->setObjectName(QStringLiteral("EdRemove"));
    FEdClose->setObjectName(QStringLiteral("EdClose"));
    buttonRow->addWidget(FEdSave, 0, 0);
    buttonRow->addWidget(FEdDone, 0, 1);
    buttonRow->addWidget(FEdRemove, 0, 2);
    // The empty column 3 takes the spare width and so pushes Close, in column 4, to the right end
    // of the row.
    buttonRow->setColumnStretch(3, 1);
    buttonRow->addWidget(FEdClose, 0, 4);
    rows->addWidget(buttons);
    connect(FEdSave, &QPushButton::clicked, this, [this] { EdSaveClick(); });
    connect(FEdDone, &QPushButton::clicked, this, [this] { EdDoneClick(); });
    connect(FEdRemove, &QPushButton::clicked, this, [this] { EdRemoveClick(); });
    connect(FEdClose, &QPushButton::clicked, this, [this] { EdCloseClick(); });
    FEditBox->hide();
}

// ---- narrow columns ----------------------------------------------------------------------------------

void TCustomersPage::ArrangeRows()
{
    // The limit is in units, so zooming in can turn a column narrow without any change of its
    // size: 640 units are 640 pixels at a scale of 1 but 960 at 1.5, and a column of 800 pixels is
    // then narrow.
    const bool narrow = FSide->width() < ToPixels(kNarrowColumn);
    // The width a button cannot go below: the minimum set on it or the one its caption and style
    // ask for, whichever is larger.
    const auto need = [](QPushButton* button) { return std::max(button->minimumWidth(), button->minimumSizeHint().width()); };
    const int apart = ToPixels(6);
    // Two things make a narrow column tight: the two title buttons at full width do not fit beside
    // each other, or the computer button and Add do not fit in one row of the card, whose side
    // margins take 20 units.
    const bool tight = narrow && (FCopyBtn->width() + apart + ToPixels(FDoneUnits) > FSide->width() ||
                                  need(FNewComp) + apart + need(FAddBtn) > FSide->width() - ToPixels(20));
    // The rows are moved when the mode changes, not at each new width. FArranged lets the first
    // call through, since the starting values of FNarrow and FTight would otherwise look like a
    // wide column already laid out.
    if (FArranged && narrow == FNarrow && tight == FTight)
        return;
    FArranged = true;
    // The new mode is stored before anything is measured, because AddCardHeight, EditorNeeds and
    // FitEditorButtons all read FNarrow.
    FNarrow = narrow;
    FTight = tight;
    // The add row: the person, then the computer and Add, under the text when narrow.
    for (QWidget* w : {static_cast<QWidget*>(FNewText), static_cast<QWidget*>(FNewPerson),
                       static_cast<QWidget*>(FNewComp), static_cast<QWidget*>(FAddBtn)})
        FAddGrid->removeWidget(w);
    // A narrow grid has three columns: the text over the whole first row, the person on the
    // second, the computer and Add on the third. When tight, Add moves up beside the person and
    // the computer gets the third row to itself.
    if (narrow) {
        FAddGrid->addWidget(FNewText, 0, 0, 1, 3);
        FAddGrid->addWidget(FNewPerson, 1, 0, 1, tight ? 2 : 3);
        FAddGrid->addWidget(FNewComp, 2, 0, 1, tight ? 3 : 2);
        FAddGrid->addWidget(FAddBtn, tight ? 1 : 2, 2);
    } else {
        FAddGrid->addWidget(FNewText, 0, 0);
        FAddGrid->addWidget(FNewPerson, 0, 1);
        FAddGrid->addWidget(FNewComp, 0, 2);
        FAddGrid->addWidget(FAddBtn, 0, 3);
    }
    // A stretch stays with its column when the widgets leave, so all four are written in both
    // modes. Narrow, the first two share the spare width and Add keeps its own; wide, the text box
    // in column 0 takes it all.
    for (int column = 0; column < 4; ++column)
        FAddGrid->setColumnStretch(column, narrow ? (column < 2 ? 1 : 0) : (column == 0 ? 1 : 0));
    FAddGrid->setRowStretch(1, 0);
    FAddGrid->setRowStretch(2, narrow ? 1 : 0);
    // Wide, the person box is exactly 170 units. Narrow, its least width falls to 0, so it can
    // shrink with the column but still grows to no more than 170; the computer button below
    // follows the same rule.
    SetSizeUnits(FNewPerson, narrow ? 0 : 170, 0, 170, QWIDGETSIZE_MAX);
    SetSizeUnits(FNewComp, narrow ? 0 : 170, 0, 170, QWIDGETSIZE_MAX);
    SetSizeUnits(FAddCard, 0, AddCardHeight(), QWIDGETSIZE_MAX, AddCardHeight());
    // The title row: the buttons under the title when narrow, so the title stays whole.
    for (QWidget* w : {static_cast<QWidget*>(FTitle), static_cast<QWidget*>(FCount),
                       static_cast<QWidget*>(FCopyBtn), static_cast<QWidget*>(FDoneBtn)})
        FTitleGrid->removeWidget(w);
    // Empties the buttons' row, the stretch at its end included; otherwise each change to narrow
    // would add one more stretch. Deleting a layout item does not delete the button it held.
    while (FTitleButtons->count() > 0)
        delete FTitleButtons->takeAt(0);
    if (narrow) {
        // Title, count and buttons on rows of their own; the buttons side by side at the left.
        FTitleGrid->addWidget(FTitle, 0, 0, 1, 4);
        FTitleGrid->addWidget(FCount, 1, 0, 1, 4);
        FTitleButtons->addWidget(FCopyBtn);
        FTitleButtons->addWidget(FDoneBtn);
        FTitleButtons->addStretch(1);
    } else {
        FTitleGrid->addWidget(FTitle, 0, 0);
        FTitleGrid->addWidget(FCount, 0, 1);
        FTitleGrid->addWidget(FCopyBtn, 0, 2);
        FTitleGrid->addWidget(FDoneBtn, 0, 3);
    }
    FCount->setContentsMargins(narrow ? 0 : 10, narrow ? 0 : 4, 0, 0);
    // Its own width keeps room for a count; tight, the caption it shows is all it takes.
    const auto units = [](int pixels) {
        // QWIDGETSIZE_MAX is Qt's mark for no limit and passes through unchanged; divided by the
        // zoom it would become a real limit. Other values are turned back into units, such as 45
        // pixels at a scale of 1.5 into 30.
        return pixels >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : int(std::lround(pixels / ContentZoomScale()));
    };
    // The button's heights are read and handed back as they are, because SetSizeUnits sets all
    // four limits at once and just the widths are to change. Tight, the least width is 0 and the
    // full width remains as the upper limit.
    SetSizeUnits(FDoneBtn, tight ? 0 : FDoneUnits, units(FDoneBtn->minimumHeight()), FDoneUnits,
                 units(FDoneBtn->maximumHeight()));
    for (int column = 0; column < 4; ++column)
        FTitleGrid->setColumnStretch(column, !narrow && column == 1 ? 1 : 0);
    FTitleGrid->setColumnStretch(3, narrow ? 1 : 0);
    SetSizeUnits(FTitle->parentWidget(), 0, TitleBoxHeight(narrow), QWIDGETSIZE_MAX, TitleBoxHeight(narrow));
    // The editor: the computer and the day on rows of their own when narrow.
    for (QWidget* w : {static_cast<QWidget*>(FEdComp), static_cast<QWidget*>(FEdOpenComp),
                       static_cast<QWidget*>(FEdDayLabel), static_cast<QWidget*>(FEdNotBefore)}) {
        // Which of the three rows holds the widget depends on the mode before this call, so it is
        // taken out of each of them; a layout that does not hold it does nothing.
        FEdWhomRow->removeWidget(w);
        FEdCompRow->removeWidget(w);
        FEdDayRow->removeWidget(w);
    }
    if (narrow) {
        FEdCompRow->insertWidget(1, FEdComp);
        FEdCompRow->insertWidget(2, FEdOpenComp);
        FEdDayRow->insertWidget(1, FEdNotBefore);
        FEdDayLabel->hide();
    } else {
        // Left in the row: the person, the three spacings and the stretch.
        FEdWhomRow->insertWidget(2, FEdComp);
        FEdWhomRow->insertWidget(4, FEdOpenComp);
        FEdWhomRow->insertWidget(6, FEdDayLabel);
        FEdWhomRow->insertWidget(7, FEdNotBefore);
        FEdDayLabel->show();
    }
    UpdateOpenButton();
    FEdCompRow->parentWidget()->setVisible(narrow);
    FEdDayRow->parentWidget()->setVisible(narrow);
    // 220 beside the computer and the day; alone in its row in a narrow column, the whole row.
    SetSizeUnits(FEdPerson, narrow ? 0 : 220, 0, narrow ? QWIDGETSIZE_MAX : 220, QWIDGETSIZE_MAX);
    FEdWhomRow->setStretchFactor(FEdPerson, narrow ? 1 : 0);
    // The last entry of the row is the empty stretch. Narrow, it gets no share, so the person box
    // fills the row; wide, it takes the spare width and keeps the controls at the left.
    FEdWhomRow->setStretch(FEdWhomRow->count() - 1, narrow ? 0 : 1);
    // The gaps before the computer, its Open button and the day (units) stand empty alone.
    const int gaps[] = {8, 4, 16};
    int gap = 0;
    for (int i = 0; i < FEdWhomRow->count() - 1 && gap < 3; ++i)
        if (QSpacerItem* spacer = FEdWhomRow->itemAt(i)->spacerItem()) {
            // Narrow, the gaps become 0, as the controls they parted have left the row; wide, they
            // get 8, 4 and 16 again in that order. The loop stops before the last entry because
            // the stretch there is a spacer item too.
            const int width = narrow ? 0 : gaps[gap++];  // units, as the zoom keeper takes them
            spacer->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        }
    // A spacer whose size was changed inside a layout counts after the layout is invalidated;
    // until then the old gaps would stay.
    FEdWhomRow->invalidate();
    // The lower notes row pays for part of the two extra rows: these need 2 x 34 = 68 units with
    // their gaps, the notes give back 30, and the 38 left are the difference between 288 and 250
    // in EditorHeight.
    SetSizeUnits(FEdNotes->parentWidget(), 0, narrow ? 40 : 70, QWIDGETSIZE_MAX, narrow ? 40 : 70);
    FitEditorButtons();
    // Set here as well as in FitEditorButtons, which returns early when the buttons keep their
    // rows and would then leave the editor at the height of the old mode.
    SetSizeUnits(FEditBox, 0, EditorNeeds(), QWIDGETSIZE_MAX, EditorNeeds());
    FitEditRoom();
    // The captions as wide as the widest of them needs in the font shown, at least 110
    // (92 in a narrow column), so none runs into its box.
    const QList<QLabel*> captions = FEditBox->findChildren<QLabel*>(QStringLiteral("EditorCaption"));
    // The width starts at the least value and grows to the widest caption plus 10. A caption of
    // 131 pixels at a scale of 1.25 needs 105 units rounded up, so all captions become 115 wide
    // and the boxes still line up at the left.
    int captionWidth = narrow ? 92 : 110;
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    for (QLabel* caption : captions)
        captionWidth = std::max(captionWidth,
                                int(std::ceil(caption->fontMetrics().horizontalAdvance(caption->text()) / scale)) + 10);
    for (QLabel* caption : captions)
        SetFixedSizeUnits(caption, captionWidth, 30);
    SetSizeUnits(FEdComp, narrow ? 0 : 200, 0, 200, QWIDGETSIZE_MAX);
    FEditBox->layout()->setContentsMargins(narrow ? 8 : 12, 10, narrow ? 8 : 12, 10);
}

void TCustomersPage::FitEditorButtons()
{
    // One row; else Close under the other three; else two and two.
    const int gap = ToPixels(6);
    const auto width = [](QPushButton* button) { return std::max(button->width(), button->minimumWidth()); };
    const int three = width(FEdSave) + width(FEdDone) + width(FEdRemove) + 2 * gap;
    // The room for the buttons in pixels: the column without its left margin of 8, the editor's
    // two side margins and a scroll bar. The bar's width is taken off even while no bar shows, so
    // that its coming does not break a row that just fitted.
    const int room = FSide->width() - ToPixels(8) - 2 * ToPixels(FNarrow ? 8 : 12) -
                     FEditRoom->verticalScrollBar()->sizeHint().width();
    // With a gap of 6 and buttons of 64, 64, 72 and 64 pixels, three need 212 and all four 282. So
    // a room of 290 gives one row, 250 puts Close below, and 200 gives two and two. A room of 0 or
    // less counts as one row.
    const int rows = room <= 0 || three + gap + width(FEdClose) <= room ? 0 : three <= room ? 1 : 2;
    auto* buttons = static_cast<QGridLayout*>(FEdButtons->layout());
    // The same number of rows means the grid and the heights are right already.
    if (rows == FEdButtonRows)
        return;
    // Stored before the sizes are set, since EditorNeeds adds its 36 units by this value.
    FEdButtonRows = rows;
    for (QPushButton* button : {FEdSave, FEdDone, FEdRemove, FEdClose})
        buttons->removeWidget(button);
    buttons->addWidget(FEdSave, 0, 0);
    buttons->addWidget(FEdDone, 0, 1);
    buttons->addWidget(FEdRemove, rows == 2 ? 1 : 0, rows == 2 ? 0 : 2);
    // Under the others Close shares their columns, so the row asks no more width than they do.
    buttons->addWidget(FEdClose, rows == 0 ? 0 : 1, rows == 0 ? 4 : rows == 1 ? 2 : 1, Qt::AlignRight);
    // Two rows of 30 and the gap of 6 make 66. The 36 more than a single row are the same 36 that
    // EditorNeeds adds, so the two have to change together.
    SetSizeUnits(FEdButtons, 0, rows > 0 ? 66 : 30, QWIDGETSIZE_MAX, rows > 0 ? 66 : 30);
    SetSizeUnits(FEditBox, 0, EditorNeeds(), QWIDGETSIZE_MAX, EditorNeeds());
}

void TCustomersPage::FitAddCard()
{
    // A window too short for the add card, three rows and the open editor lends the
    // card's room to the editor until it closes; one too short for the card, the list's
    // heading and a row gives the card's room to the list, so that none lies over another.
    const int above = TitleBoxHeight(FNarrow) + 4 + AddCardHeight() + 12 + 26;
    // In a wide column the parts outside the list take 34 + 4 + 74 + 12 + 26 = 150 units. With the
    // editor closed the card stays from 194 units up; with it open and its buttons in one row,
    // from 150 + 132 + 8 + 250 = 540. isHidden tells what was set on the editor itself, even while
    // the whole page is out of sight.
    const int needed = FEditBox->isHidden() ? above + 44 : above + 3 * 44 + 8 + EditorNeeds();
    const bool lend = FSide->height() < ToPixels(needed);
    // The visibility is set just when it changes, so a call that alters nothing does not lay the
    // column out again.
    if (FAddCard->isHidden() != lend)
        FAddCard->setVisible(!lend);
    // Comes after the card is shown or hidden, because the editor's room counts the card's height
    // when the card is there.
    FitEditRoom();
}

void TCustomersPage::FitEditRoom()
{
    // A hidden card frees its height and the gap of 12 below it.
    const int card = FAddCard->isHidden() ? 0 : AddCardHeight() + 12;
    const int above = TitleBoxHeight(FNarrow) + 4 + card + 26 + 2 * 44 + 4 + 8;
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    // A wide column of 400 units has its card hidden while the editor is open: 164 units go to the
    // title, the heading, two rows and the gaps, so 236 are left and an editor of 250 scrolls. The
    // room does not go below 120, however low the column is.
    const int room = std::max(120, int(std::floor(FSide->height() / scale)) - above);
    const int height = std::min(EditorNeeds(), room);
    // Equal limits are left alone, since setting a size makes the column lay itself out again.
    if (FEditRoom->minimumHeight() != ToPixels(height) || FEditRoom->maximumHeight() != ToPixels(height))
        SetSizeUnits(FEditRoom, 0, height, QWIDGETSIZE_MAX, height);
    // The bar is switched off when the whole editor fits, so that a pixel lost in rounding at some
    // zoom does not bring it up.
    FEditRoom->setVerticalScrollBarPolicy(height < EditorNeeds() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// ---- head and list ---------------------------------------------------------------------------------

void TCustomersPage::RefreshHead()
{
    // The counts are made anew from the whole item list at each call. An empty FCustKey stands for
    // all customers, and the state of Show done goes in because the captions depend on it.
    const TVisitHead head =
        VisitHead(FCustKey, FCustName, CountVisitItems(AllVisitItems(), FCustKey), FDoneBtn->isChecked());
    FTitle->setText(head.Title);
    FTitle->setToolTip(head.TitleHint);
    // The measured width is scaled by 17/12 for the larger title font and capped at 520 units: 240
    // becomes 340, while 400 would be 566 and stops at 520, with the rest cut short.
    SetSizeUnits(FTitle, 60, 0, int(std::min(520.0, MeasureTextWidth(head.Title, 10, 100, true) * 17 / 12)),
                 QWIDGETSIZE_MAX);
    FCount->setText(head.Count);
    FDoneBtn->setText(head.DoneCaption);
    // With no customer picked a new item would belong to nobody, so the whole add row is greyed.
    FAddRow->setEnabled(!FCustKey.isEmpty());
    FListHead->setText(head.ListHead);
    FNewText->setPlaceholderText(head.Prompt);
    // An error goes before the other two states, so it shows even when the items are ready.
    // Without one, the note hides once they are ready and says until then that they are being
    // read.
    const QString error = VisitItemsError();
    if (!error.isEmpty()) {
        FNote->setText(error);
        SetLabelColor(FNote, ThemeBadColor());
        FNote->show();
    } else if (VisitItemsReady()) {
        FNote->hide();
    } else {
        FNote->setText(QStringLiteral("Reading the list..."));
        SetLabelColor(FNote, ThemeMutedTextColor());
        FNote->show();
    }
}

void TCustomersPage::FillItems()
{
    // The rows hold indexes into this list, so the list and the rows are made again together.
    // Whatever still refers to an element of the old list is invalid from here on, which is why
    // callers work on copies.
    FShownItems = ShownVisitItems(AllVisitItems(), FCustKey, FDoneBtn->isChecked());
    const bool selected = !FCustKey.isEmpty();
    // Kept and set again at the end, because clearing the list loses the place; a tick on an item
    // far down would otherwise throw the view to the top. A value beyond the end of a shorter list
    // is limited by the scroll bar.
    const int scroll = FItems->verticalScrollBar()->value();
    FItems->setUpdatesEnabled(false);
    FItems->clear();
    if (FShownItems.isEmpty()) {
        auto* row = new QListWidgetItem(EmptyItemsText(FCustKey, FCustName));
        // The -1 makes the delegate draw plain text and the mouse handlers pass the row by.
        row->setData(irTag, -1);
        row->setFlags(Qt::NoItemFlags);
        FItems->addItem(row);
    }
    for (int i = 0; i < FShownItems.size(); ++i) {
        const TVisitItem& item = FShownItems.at(i);
        auto* row = new QListWidgetItem(item.Title);
        row->setData(irTag, i);
        row->setData(irDetail, VisitDetailText(item, selected));
        row->setData(irDone, !item.IsOpen());
        row->setData(irWaiting, item.IsWaiting());
        // The link shows for an item with a computer key; a name without a key could not be opened
        // and gives no link.
        row->setData(irLink, item.AssetKey.isEmpty() ? QString() : item.AssetName);
        row->setData(irSelected, !FEditId.isEmpty() && SameTextAscii(item.Id, FEditId));
        row->setToolTip(VisitRowHint(item, selected));
        FItems->addItem(row);
    }
    FItems->setUpdatesEnabled(true);
    FItems->verticalScrollBar()->setValue(scroll);
}

QPoint TCustomersPage::ItemRowPoint(int row, int x) const
{
    const QRect r = FItems->visualItemRect(FItems->item(row));
    return FItems->viewport()->mapToGlobal(QPoint(r.left() + ToPixels(x), r.center().y()));
}

void TCustomersPage::ItemsMouseUp(Qt::MouseButton button, const QPoint& global)
{
    // Other buttons are left alone here; the item menu of a right press comes through
    // RightClickAt.
    if (button != Qt::LeftButton)
        return;
    const int row = ListRowAt(FItems, global);
    // A point outside the rows and the placeholder row both give -1, so the one test below covers
    // them.
    const int tag = row < 0 ? -1 : FItems->item(row)->data(irTag).toInt();
    if (tag < 0 || tag >= FShownItems.size())
        return;
    // A copy, because the actions below can fill FShownItems again (OpenEditor does), which would
    // leave a reference or its id dangling.
    const TVisitItem item = FShownItems.at(tag);
    const QRect rect = FItems->visualItemRect(FItems->item(row));
    const QPoint inRow = FItems->viewport()->mapFromGlobal(global) - rect.topLeft();
    const double scale = ContentZoomScale() > 0 ? ContentZoomScale() : 1;
    // The point is turned into units from the row's left edge. At a scale of 1.5 a release 30
    // pixels in is at 20 units, between the 11 and 27 where the tick box is drawn.
    switch (ItemHitAt(item, rect.width() / scale, inRow.x() / scale)) {
    case TItemHit::ihLink:
        OpenComputer(item.AssetKey, item.AssetName, false);
        break;
    case TItemHit::ihTick:
        // The second argument is the new done state, so passing IsOpen flips it: an open item
        // becomes done and a done one open. The copy still holds the state from before, and the
        // message after it relies on that.
        SetVisitItemDone(item.Id, item.IsOpen(), QString());
        Status((item.IsOpen() ? QStringLiteral("Done: ") : QStringLiteral("Open again: ")) + item.Title, false);
        break;
    case TItemHit::ihOpen:
        OpenEditor(item.Id);
        break;
    }
}

bool TCustomersPage::RightClickAt(const QPoint& global)
{
    const int row = ListRowAt(FItems, global);
    const int tag = row < 0 ? -1 : FItems->item(row)->data(irTag).toInt();
    if (tag < 0 || tag >= FShownItems.size())
        return false;
    ItemMenu(FShownItems.at(tag), global);
    return true;
}

void TCustomersPage::ItemMenu(const TVisitItem& item, const QPoint& global)
{
    if (!FMenu)
        return;
    // Captions and actions belong together by their position, so a new row needs one entry in each
    // list, in the same order.
    QStringList captions;
    TMenuActions actions;
    captions << (item.IsOpen() ? QStringLiteral("Done") : QStringLiteral("Open again"));
    // The actions hold their own copy of the item, because the list may be filled again between
    // opening the menu and picking a row.
    actions << [item] { SetVisitItemDone(item.Id, item.IsOpen(), QString()); };
    captions << QStringLiteral("Change...");
    actions << [this, item] { OpenEditor(item.Id); };
    captions << QStringLiteral("Copy text");
    actions << [this, item] {
        CopyText(item.Title);
        Status(QStringLiteral("Copied: ") + item.Title, false);
    };
    captions << QStringLiteral("Remove");
    actions << [this, item] {
        // An editor open on this item is closed first; it would otherwise stand there with an item
        // that is no longer on the list.
        if (SameTextAscii(FEditId, item.Id))
            CloseEditor();
        RemoveVisitItem(item.Id);
        Status(QStringLiteral("Removed from the list: ") + item.Title, false);
    };
    if (!item.AssetKey.isEmpty()) {
        captions << QStringLiteral("Open computer ") + item.AssetName;
        actions << [this, item] { OpenComputer(item.AssetKey, item.AssetName, false); };
        captions << QStringLiteral("Show on the Computers page");
        actions << [this, item] { OpenComputer(item.AssetKey, item.AssetName, true); };
    }
    FMenu(captions, actions, global);
}

// ---- adding and computers ----------------------------------------------------------------------------

void TCustomersPage::AddClick()
{
    // Enter in a box and the Add button both end here, so the customer is checked here as well as
    // through the greyed row.
    if (FCustKey.isEmpty()) {
        Status(QStringLiteral("Pick a customer on the left first."), true);
        return;
    }
    const QString what = FNewText->text().trimmed();
    // A text of nothing but spaces counts as empty, since it was trimmed before the test.
    if (what.isEmpty()) {
        Status(QStringLiteral("Type what is to be done on the next visit first."), true);
        FNewText->setFocus();
        return;
    }
    TVisitItem item;
    item.Id = NewItemId();
    item.CustomerKey = FCustKey;
    item.CustomerName = FCustName;
    item.Title = what;
    item.PersonName = FNewPerson->text().trimmed();
    item.AssetKey = FNewAssetKey;
    item.AssetName = FNewAssetName;
    AddVisitItem(item);
    // Just the text is emptied and gets the focus back, so several items can be typed one after
    // another; the person and the computer stay as they are for the next one.
    FNewText->clear();
    FNewText->setFocus();
    Status(QStringLiteral("Added to the Next visit list of ") + FCustName + QStringLiteral(": ") + what, false);
}

void TCustomersPage::PickComputer(QPushButton* button,
                                  const std::function<void(const QString& key, const QString& name)>& pick)
{
    if (FCustKey.isEmpty() || !FMenu)
        return;
    QStringList captions;
    TMenuActions actions;
    captions << QStringLiteral("No computer");
    // An empty key and an empty name take an earlier pick away; the button then says "none" again.
    actions << [pick] { pick(QString(), QString()); };
    const QList<const JsonValue*> computers = ComputersOfCustomer(ComputerStore().Computers(), FCustKey);
    for (const JsonValue* computer : computers) {
        // The key and the name are copied out of the store's record, so the menu's action holds no
        // pointer into a computer list that may be replaced while the menu is open.
        const QString key = AssetKeyOf(*computer);
        const QString name = JStr(computer, u"name");
        captions << name;
        actions << [pick, key, name] { pick(key, name); };
    }
    // A missing action makes a disabled row, which here tells why there is nothing to pick. "No
    // computer" above it still works.
    if (computers.isEmpty()) {
        captions << FCustName + QStringLiteral(" has no computers in the list");
        actions << std::function<void()>();
    }
    FMenu(captions, actions, button->mapToGlobal(QPoint(0, button->height())));
}

void TCustomersPage::OpenComputer(const QString& assetKey, const QString& assetName, bool onPage)
{
    // The hook is empty until a main window has made the page, and calling an empty std::function
    // would throw.
    if (!assetKey.isEmpty() && OnVisitOpenComputer)
        OnVisitOpenComputer(assetKey, assetName, onPage);
}

void TCustomersPage::SetComputerButton(QPushButton* button, const QString& name)
{
    button->setText(name.isEmpty() ? QStringLiteral("Computer: none") : QStringLiteral("Computer: ") + name);
}

void TCustomersPage::UpdateOpenButton()
{
    FEdOpenComp->setVisible(!FEdAssetKey.isEmpty());
}

// ---- the editor ---------------------------------------------------------------------------------------

void TCustomersPage::OpenEditor(const QString& id)
{
    TVisitItem item;
    // An id no longer on the list leaves the editor as it was, with whatever item it shows.
    if (!FindVisitItem(id, item))
        return;
    // An item of another customer brings that customer to the front before the boxes are filled.
    // While all customers are shown the view stays so, and the item opens within it.
    if (!FCustKey.isEmpty() && !SameTextAscii(item.CustomerKey, FCustKey))
        SelectCustomer(item.CustomerKey, item.CustomerName);
    FEditId = item.Id;
    FEdTitle->setText(item.Title);
    FEdPerson->setText(item.PersonName);
    FEdAssetKey = item.AssetKey;
    FEdAssetName = item.AssetName;
    SetComputerButton(FEdComp, FEdAssetName);
    // PickComputer offers the computers of the picked customer and does nothing without one, so
    // the button is greyed in the list of all customers.
    FEdComp->setEnabled(!FCustKey.isEmpty());
    UpdateOpenButton();
    // A day of 0 means none was set, so the box stays empty and shows its hint.
    FEdNotBefore->setText(item.NotBefore > 0 ? VisitDateText(item.NotBefore) : QString());
    FEdNotes->setPlainText(item.Notes);
    FEdDoneNote->setText(item.DoneNote);
    if (item.IsOpen()) {
        FEdDone->setText(QStringLiteral("Done"));
        FEdDone->setToolTip(QStringLiteral("Tick it done (with what was done, if typed)"));
    } else {
        FEdDone->setText(QStringLiteral("Open again"));
        FEdDone->setToolTip(QStringLiteral("Put it back on the open list"));
    }
    // "Open again" needs more width than "Done", so the button is sized anew for each item.
    // FitEditorButtons has to follow, as the wider caption can push Close to a second row.
    FEdDone->setFixedWidth(int(std::ceil(MeasureTextWidth(FEdDone->text(), 28, 64, false))));
    FEdInfo->setText(VisitInfoText(item));
    // Shown before the fitting below, because FitAddCard asks whether the editor is hidden and
    // would otherwise reckon without it. FitEditorButtons runs before it, since the number of
    // button rows changes the height the editor needs.
    FEditBox->show();
    FitEditorButtons();
    FitAddCard();
    // Moves the highlight to the row now being edited.
    FillItems();
    QueueFocus(FEdTitle, false);
}

// Forgets the item, hides the editor and lets the add card come back. It does not refill the list,
// so the editor's buttons call FillItems after it to take the highlight off the row. The test of
// FEditBox allows a call before the column is built.
void TCustomersPage::CloseEditor()
{
    FEditId.clear();
    if (FEditBox) {
        FEditBox->hide();
        FitAddCard();
    }
}

void TCustomersPage::EdSaveClick()
{
    // The item is read again from the list, not kept from when the editor opened, so fields the
    // editor does not show keep their present values. If it has gone meanwhile, there is nothing
    // to save and the editor closes.
    TVisitItem item;
    if (!FindVisitItem(FEditId, item)) {
        CloseEditor();
        FillItems();
        return;
    }
    const QString what = FEdTitle->text().trimmed();
    // This test and the one for the day come before any field is changed, so a refused save leaves
    // the item alone and the editor open with what was typed.
    if (what.isEmpty()) {
        Status(QStringLiteral("What is to be done cannot be empty (Remove takes the item away)."), true);
        return;
    }
    double day = 0;
    if (!ParseVisitDay(FEdNotBefore->text(), day)) {
        Status(QStringLiteral("\"Not before\" takes a day such as 2027-01-15, or nothing."), true);
        return;
    }
    item.Title = what;
    item.PersonName = FEdPerson->text().trimmed();
    item.AssetKey = FEdAssetKey;
    item.AssetName = FEdAssetName;
    item.NotBefore = day;
    item.Notes = FEdNotes->toPlainText();
    // "What was done" is not read here; EdDoneClick takes it when the item is ticked.
    UpdateVisitItem(item);
    CloseEditor();
    FillItems();
    Status(QStringLiteral("Saved: ") + item.Title, false);
}

void TCustomersPage::EdDoneClick()
{
    TVisitItem item;
    if (!FindVisitItem(FEditId, item))
        return;
    const QString note = FEdDoneNote->text().trimmed();
    const QString what = FEdTitle->text().trimmed();
    const QString person = FEdPerson->text().trimmed();
    const QString notes = FEdNotes->toPlainText();
    // Done also keeps what was changed in the title, the person, the notes and the computer, so it
    // needs no Save before it. With an empty title none of these are written, but the item is
    // still ticked.
    if (!what.isEmpty() && (what != item.Title || person != item.PersonName || notes != item.Notes ||
                            FEdAssetKey != item.AssetKey)) {
        item.Title = what;
        item.PersonName = person;
        item.Notes = notes;
        item.AssetKey = FEdAssetKey;
        item.AssetName = FEdAssetName;
        UpdateVisitItem(item);
    }
    // The button works both ways, so the state is read before the change: it is the new done value
    // and picks the wording of the message.
    const bool wasOpen = item.IsOpen();
    // CloseEditor empties FEditId, so the call below works with a copy that stays valid even if
    // the editor closes while the change is being made.
    const QString id = FEditId;
    SetVisitItemDone(id, wasOpen, note);
    Status((wasOpen ? QStringLiteral("Done: ") : QStringLiteral("Open again: ")) + item.Title, false);
    CloseEditor();
    FillItems();
}

void TCustomersPage::EdRemoveClick()
{
    // The copy keeps the title for the message after the item has been taken off the list. If the
    // item was gone already, the editor just closes.
    TVisitItem item;
    if (FindVisitItem(FEditId, item)) {
        RemoveVisitItem(item.Id);
        Status(QStringLiteral("Removed from the list: ") + item.Title, false);
    }
    CloseEditor();
    FillItems();
}

void TCustomersPage::EdCloseClick()
{
    // Typed changes are dropped; OpenEditor fills the boxes from the stored item the next time.
    CloseEditor();
    FillItems();
}

// ---- copying ---------------------------------------------------------------------------------------------

void TCustomersPage::CopyListClick()
{
    // The copy starts from the rows shown, so it covers the picked customer, or all of them when
    // none is picked. Done items are left out even while Show done lists them.
    QList<TVisitItem> items;
    for (const TVisitItem& item : std::as_const(FShownItems))
        if (item.IsOpen())
            items.append(item);
    // With nothing open the clipboard keeps what it had.
    if (items.isEmpty()) {
        Status(QStringLiteral("Nothing open to copy."), false);
        return;
    }
    // The date in the heading comes from the program's clock object and not from the system
    // directly, so a set clock gives a fixed text.
    CopyText(VisitItemsText(items, CopyListHeading(FCustKey, FCustName, CurrentClock()->Now().date())));
    Status(QStringLiteral("Copied %1 items. Paste them into a note or an email.").arg(items.size()), false);
}

}  // namespace pelidor
