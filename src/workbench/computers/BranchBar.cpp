/*
 * Lets the user add, rename and delete branches of the computer tree from one strip of controls.
 * Free functions plan additions and word the texts, TBranchBarRow places the controls of a row,
 * and TBranchBar ties clicks to the branch database. A click either acts at once or stores its
 * plan, new name or ids in members and opens the question row, whose answer BranchAskClick carries
 * out by FAskMode. A finished change ends in BranchDone, which closes the question, tells the
 * computer store and refreshes the selection text. Steps that alter row heights must end in
 * LayOutBranchBar.
 */
#include "workbench/computers/BranchBar.h"

#include "app/PageWindow.h"
#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerStore.h"
#include "core/Settings.h"
#include "look/Palette.h"
#include "look/TextFit.h"
#include "look/Widgets.h"
#include "platform/Text.h"
#include "workbench/computers/ComputerTree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace pelidor {

// ---- planning ---------------------------------------------------------------------------

namespace {

bool LessIgnoringCase(const QString& a, const QString& b)
{
    return CompareTextAscii(a, b) < 0;
}

// Trimmed, without empty texts and repeats in any letter case, sorted ignoring case.
QStringList DistinctSorted(const QStringList& texts)
{
    // The first spelling met is the one kept: " Dell ", "DELL" and "dell" give the single entry
    // Dell.
    QStringList result;
    QSet<QString> seen;
    for (const QString& text : texts) {
        const QString trimmed = TrimText(text);
        const QString key = AsciiUpper(trimmed);
        if (trimmed.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        result.append(trimmed);
    }
    std::stable_sort(result.begin(), result.end(), LessIgnoringCase);
    return result;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// Collects the values of each variable from all computers, then replaces one variable after
// another, each time multiplying the names by the number of values. With 3 customers and 2 form
// factors, "%Customer% %FormFactor%" grows to 3 and then to at most 6 names. A name without
// variables comes back alone, trimmed.
QStringList ExpandBranchNames(const JsonValue* computers, const QString& name)
{
    std::array<QStringList, BranchVarCount> values;
    for (int i = 0; computers && i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        const TBranchVarValues own = BranchVarValuesOf(&record);
        for (int v = 0; v < BranchVarCount; ++v)
            values[size_t(v)].append(own[size_t(v)]);
    }
    QStringList names{NormalizeBranchVars(name)};
    for (const int v : UsedBranchVars(names[0])) {
        // A used variable without a single value leaves no names at all, rather than names with a
        // gap. The variables are read from names[0] once, before the loop replaces the list.
        const QStringList each = DistinctSorted(values[size_t(v)]);
        QStringList next;
        for (const QString& so : names)
            for (const QString& value : each)
                next.append(FillBranchVar(so, v, value));
        names = next;
    }
    return DistinctSorted(names);
}

// Sorts each pair of parent and name into one of three outcomes: left out, already there or
// planned. Two parents and three names make six pairs, and the counters count pairs. The database
// is only read here; AddPlannedBranches does the writing.
TBranchPlan PlanBranches(TBranchDb& db, const QList<qint32>& parents, const QStringList& names)
{
    TBranchPlan plan;
    for (const qint32 parent : parents)
        for (const QString& name : names) {
            QString message;
            if (!ValidBranchName(name, message)) {
                ++plan.LeftOut;
                plan.Refusal = message;
                continue;
            }
            // The database doesn't know the branches planned so far, so the plan itself is
            // searched too; otherwise a name given twice for one parent would be planned twice.
            bool planned = false;
            for (int i = 0; i < plan.Count() && !planned; ++i)
                planned = plan.Parents[i] == parent && CompareTextAscii(plan.Names[i], TrimText(name)) == 0;
            if (planned || db.SiblingExists(parent, name, 0)) {
                ++plan.AlreadyThere;
                continue;
            }
            // Parents and Names run in parallel: entry i of one belongs to entry i of the other,
            // and AddPlannedBranches hands both lists on as they are.
            plan.Parents.append(parent);
            plan.Names.append(TrimText(name));
        }
    return plan;
}

// ---- texts --------------------------------------------------------------------------------

QString EmptyPlanText(const TBranchPlan& plan)
{
    // The refusal is shown only when every pair was refused. One name already there next to two
    // refused ones gives the text about what is there.
    if (plan.LeftOut == 0 || plan.AlreadyThere > 0)
        return QStringLiteral("Nothing to add: %1 already there.").arg(plan.AlreadyThere);
    return plan.Refusal;
}

QString PlanQuestion(const TBranchPlan& plan, const QString& where)
{
    QString shown = QStringList(plan.Names.mid(0, 5)).join(QStringLiteral(", "));
    if (plan.Count() > 5)
        shown += QStringLiteral(", ...");
    // The place and the names go in by one arg() call, which fills both markers in a single pass.
    // With two calls, a %3 inside the place text would itself be taken for a marker.
    QString question = QStringLiteral("Add %1 branches %2 (%3)?").arg(plan.Count()).arg(where, shown);
    if (plan.AlreadyThere > 0)
        question += QStringLiteral(" %1 already there are skipped.").arg(plan.AlreadyThere);
    if (plan.LeftOut > 0)
        question += QStringLiteral(" %1 names with ; : or > are left out.").arg(plan.LeftOut);
    return question;
}

QString AddedText(int count, bool hideEmpty)
{
    QString text = count == 1 ? QStringLiteral("Added 1 branch. Undo add takes it away again.")
                              : QStringLiteral("Added %1 branches. Undo add takes them away again.").arg(count);
    if (hideEmpty)
        text += QStringLiteral(" Hide empty branches is on, so they show once computers are in them.");
    return text;
}

QString RenameQuestion(int tagsUsing, const QString& oldName, const QString& newName, int others)
{
    // Joined with +, because arg() would replace a percent sign followed by a digit inside a
    // branch name.
    QString question = QString::number(tagsUsing) + QStringLiteral(" computers have branch tags that use ") +
                       Quoted(oldName) + QStringLiteral(". Change those tags to ") + Quoted(newName) +
                       QStringLiteral(" too, so the computers stay in this branch?");
    if (others > 0)
        question += QStringLiteral(" Note: ") + QString::number(others) +
                    QStringLiteral(" other branches are also called ") + Quoted(oldName) +
                    QStringLiteral("; computers there would follow the new name too.");
    return question;
}

QString DeleteQuestion(const QString& path, int below)
{
    QString question = QStringLiteral("Delete ") + Quoted(path);
    if (below > 0)
        question += QStringLiteral(" and the %1 %2 under it")
                        .arg(below)
                        .arg(below == 1 ? QStringLiteral("branch") : QStringLiteral("branches"));
    return question + QStringLiteral("? No computers are deleted, and their tags are kept (tags that ") +
           QStringLiteral("pointed here simply stop matching).");
}

QString BranchSelectionText(TBranchDb& db, int selectedId)
{
    if (db.Count() == 0)
        return QStringLiteral("No branches yet: type a name and press Add at top.");
    if (selectedId != 0 && db.Find(selectedId))
        return QStringLiteral("Selected: ") + db.PathText(selectedId);
    return QStringLiteral("Click a branch to select it.");
}

int BranchBarHeight(int mainRow, int varRow, int askRow)
{
    // Each visible row adds its height and a gap of 4; a height of 0 marks a hidden row. Heights
    // 32, 0 and 34 give 36 + 38 = 74.
    int height = mainRow + 4;
    if (varRow > 0)
        height += varRow + 4;
    if (askRow > 0)
        height += askRow + 4;
    return height;
}

// ---- one row of the bar ----------------------------------------------------------------------

// Lays out a row of the bar: controls of fixed widths from the left, 8 apart, and a
// label that fills the rest of the line. When the row is too narrow, the controls go
// on into further lines and the label takes a line of its own; a word-wrapped label
// grows to the height of its text, so that nothing is cut or lies over the next.
class TBranchBarRow : public QLayout {
public:
    TBranchBarRow(QWidget* parent, int lineHeight) : QLayout(parent), FLineHeight(lineHeight)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~TBranchBarRow() override
    {
        // The layout owns its items but not the widgets in them, which belong to the parent
        // widget. takeAt(0) hands out the controls' items, then the fill label's item, then null,
        // which ends the loop.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void AddFixed(QWidget* widget)
    {
        addChildWidget(widget);
        FItems.append(new QWidgetItem(widget));
        invalidate();
    }
    // The label last; minWidth: below this it starts a line of its own.
    void SetFill(QLabel* label, int minWidth)
    {
        addChildWidget(label);
        FFill = label;
        FFillItem = new QWidgetItem(label);
        FFillMin = minWidth;
        invalidate();
    }
    // A trial run of Place: the same code measures and places, so the height reported is the
    // height used.
    int HeightFor(int width) const { return Place(QRect(0, 0, width, 0), false); }

    void addItem(QLayoutItem* item) override { FItems.append(item); }
    int count() const override { return int(FItems.size()) + (FFillItem ? 1 : 0); }
    QLayoutItem* itemAt(int index) const override
    {
        // The label's item comes after the controls, at the index equal to their number. Qt walks
        // a layout from 0 until it gets null, so count(), itemAt() and takeAt() must agree on
        // this.
        if (index >= 0 && index < FItems.size())
            return FItems[index];
        return index == FItems.size() ? FFillItem : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        QLayoutItem* item = nullptr;
        if (index >= 0 && index < FItems.size())
            item = FItems.takeAt(index);
        else if (index == FItems.size() && FFillItem)
            std::swap(item, FFillItem);
        if (item)
            invalidate();
        return item;
    }
    // Neither size asks for any width, so the row doesn't hold its widget open; LayOutBranchBar
    // sizes the widget from HeightFor.
    QSize sizeHint() const override { return QSize(0, FLineHeight); }
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Place(rect, true);
    }

private:
    static constexpr int Gap = 8;

    // Goes through the controls from left to right and returns the height used; positions are set
    // only with apply. At width 300 with controls of 90, 90 and 120, the first two start at 0 and
    // 98, and the second ends at 188. The third would end at 316, so it moves to x 0, one line
    // height plus 4 lower.
    int Place(const QRect& rect, bool apply) const
    {
        const int width = std::max(rect.width(), 1);
        int x = 0;
        int y = 0;
        for (QLayoutItem* item : FItems) {
            QWidget* widget = item->widget();
            // isHidden() asks about the control itself. isVisible() would also be false while the
            // window isn't shown, and the row would then measure as empty.
            if (!widget || widget->isHidden())
                continue;
            // The width comes from setFixedWidth, so each control needs that call before the row
            // is laid out; otherwise it would get the width 0.
            const int w = widget->minimumWidth();
            // The test x > 0 keeps a control wider than the whole row on the line it starts,
            // instead of leaving an empty line above it.
            if (x > 0 && x + Gap + w > width) {
                x = 0;
                y += FLineHeight + 4;
            }
            const int left = x > 0 ? x + Gap : 0;
            if (apply)
                widget->setGeometry(rect.left() + left, rect.top() + y, w, FLineHeight);
            x = left + w;
        }
        int lineBottom = y + FLineHeight;
        if (FFill && !FFill->isHidden()) {
            int left = x > 0 ? x + Gap : 0;
            // With a width of 500 and controls ending at 400, the label would start at 408 and
            // have 92 left. That is less than the 160 asked for in the main row, so it gets a line
            // of its own.
            if (x > 0 && width - left < FFillMin) {
                left = 0;
                y += FLineHeight + 4;
            }
            const int w = width - left;
            const int h = FFill->wordWrap() ? WrappedTextHeight(FFill, w, FLineHeight) : FLineHeight;
            if (apply)
                FFill->setGeometry(rect.left() + left, rect.top() + y, w, h);
            // A wrapped label can be taller than the line of controls beside it, and the row must
            // reach down to the lower end of the two.
            lineBottom = std::max(lineBottom, y + h);
        }
        return lineBottom;
    }

    QList<QLayoutItem*> FItems;
    QLabel* FFill = nullptr;
    QLayoutItem* FFillItem = nullptr;
    int FFillMin = 0;
    int FLineHeight;
};

// ---- the bar -----------------------------------------------------------------------------------

namespace {

struct TVarButton {
    const char* Name;
    const char* Label;
    int Width;
    const char* Hint;
};
// The buttons appear in this order, and BranchVarClick uses the same index to look up Name. All
// BranchVarCount places need an entry, as a missing one would have null texts.
const TVarButton kVars[BranchVarCount] = {
    {"Customer", "All customers", 190, "One branch per customer"},
    {"FormFactor", "Form factors", 185, "One branch per form factor, such as Desktop or Laptop"},
    {"Manufacturer", "Manufacturers", 200, "One branch per manufacturer, such as Dell Inc."},
    {"Model", "Models", 140, "One branch per model, such as OptiPlex 7050"},
};

int FittedWidth(const QString& caption, int width)
{
    return int(std::lround(MeasureTextWidth(caption, 28, width, false)));
}

}  // namespace

TBranchBar::TBranchBar(QWidget* parent, TBranchBarHost host) : QWidget(parent), FHost(std::move(host))
{
    setObjectName(QStringLiteral("BranchBar"));
    // Below its least width the bar scrolls sideways instead of stacking every control.
    FScroll = new QScrollArea(this);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setObjectName(QStringLiteral("BranchBarScroll"));
    FScroll->setStyleSheet(QStringLiteral("QScrollArea#BranchBarScroll { border: none; padding: 0; margin: 0; "
                                          "background: transparent; }"));
    FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows may have to be wider than the visible part, so LayOutBranchBar sizes the content
    // itself.
    FScroll->setWidgetResizable(false);
    FScroll->viewport()->setAutoFillBackground(false);
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("BranchBarRows"));
    FScroll->setWidget(FContent);
    // Has to follow setWidget(), which switches the widget's background filling on.
    FContent->setAutoFillBackground(false);
    // All three rows must exist before ShowBranchSelection, since it writes the main row's label
    // and may lay out the bar, which reads every row.
    BuildMainRow();
    BuildVarRow();
    BuildAskRow();
    ShowBranchSelection();
    LayOutBranchBar();
}

QPushButton* TBranchBar::AddBarButton(TBranchBarRow* row, const QString& caption, int width, const QString& hint)
{
    // The row has to be attached to its widget already, as the button takes its parent from there.
    // The caption doubles as the object name, so changing one changes the other.
    auto* button = new QPushButton(caption, row->parentWidget());
    button->setObjectName(caption);
    button->setToolTip(hint);
    button->setFixedWidth(FittedWidth(caption, width));
    row->AddFixed(button);
    return button;
}

void TBranchBar::BuildMainRow()
{
    FMainRowWidget = new QWidget(FContent);
    FMainRowWidget->setObjectName(QStringLiteral("BranchMainRow"));
    FMainRow = new TBranchBarRow(FMainRowWidget, 32);

    QLabel* caption
        = NewLabel(FMainRowWidget, QStringLiteral("Branch:"), 13, ThemeTextColor(), false, TLabelForm().Height(0));
    caption->setFixedWidth(int(std::lround(MeasureTextWidth(caption->text(), 8, 56, false))));
    FMainRow->AddFixed(caption);
    FNameEdit = new QLineEdit(FMainRowWidget);
    FNameEdit->setObjectName(QStringLiteral("BranchName"));
    FNameEdit->setPlaceholderText(QStringLiteral("name, or %Customer% %FormFactor% %Manufacturer% %Model%"));
    // 180 wide, or as wide as its prompt needs, so that the prompt is never cut.
    FNameEdit->ensurePolished();
    // Polishing comes first because it applies the style sheet's font; metrics taken earlier could
    // belong to another font and give a width too small for the prompt.
    FNameEdit->setFixedWidth(std::max(180, FNameEdit->fontMetrics().horizontalAdvance(FNameEdit->placeholderText()) + 24));
    FNameEdit->setToolTip(QStringLiteral("%Customer% makes one branch per customer, %FormFactor% one per form factor "
                                         "(Desktop, Laptop...), %Manufacturer% and %Model% one per maker or model. "
                                         "They can be part of a longer name."));
    FMainRow->AddFixed(FNameEdit);

    // One loop builds all the buttons from this table. The Variables button must stay first,
    // because FVarsButton takes the first one made.
    const struct {
        const char* Caption;
        int Width;
        const char* Hint;
        void (TBranchBar::*Click)();
    } buttons[] = {
        {"Variables \u25BE", 90, "Shows the variables to put in the Branch box", &TBranchBar::BranchVarsClick},
        {"Add at top", 90, "Adds the branch typed in the box at the top level", &TBranchBar::AddAtTopClick},
        {"Add inside", 90, "Adds inside the selected branch", &TBranchBar::AddInsideClick},
        {"Add in each child", 120,
         "Adds inside every branch directly under the selected one (with nothing selected: inside every top-level "
         "branch)",
         &TBranchBar::AddInEachChildClick},
        {"Rename", 75, "Gives the selected branch the name typed in the box", &TBranchBar::RenameBranchClick},
        {"Delete", 70, "Deletes the selected branch and everything under it", &TBranchBar::DeleteBranchClick},
        {"Undo add", 80, "Removes the branches added last", &TBranchBar::UndoAddClick},
    };
    for (const auto& b : buttons) {
        QPushButton* button = AddBarButton(FMainRow, QString::fromUtf8(b.Caption), b.Width, QString::fromUtf8(b.Hint));
        // Copied out because the table is local to this function, while the connection lives on; a
        // captured reference to b would dangle by the time of a click.
        const auto click = b.Click;
        connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        if (!FVarsButton)
            FVarsButton = button;
    }

    const QString hideCaption = QStringLiteral("Hide empty branches");
    FHideEmptyBox = new QCheckBox(hideCaption, FMainRowWidget);
    FHideEmptyBox->setObjectName(QStringLiteral("HideEmptyBranches"));
    FHideEmptyBox->setFixedWidth(FittedWidth(hideCaption, 170));
    FHideEmptyBox->setToolTip(QStringLiteral("Hides every branch that has no computers in it or anywhere below it"));
    // Ticked before the signal is connected, so that building the bar doesn't save the settings
    // and rebuild the tree.
    FHideEmptyBox->setChecked(FHost.Settings && FHost.Settings->HideEmptyBranches);
    connect(FHideEmptyBox, &QCheckBox::toggled, this, [this] { HideEmptyBranchesChange(); });
    FMainRow->AddFixed(FHideEmptyBox);

    FPathLabel = NewLabel(FMainRowWidget, QString(), 12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    FPathLabel->setObjectName(QStringLiteral("BranchSelection"));
    FPathLabel->setWordWrap(true);
    FMainRow->SetFill(FPathLabel, 160);
}

void TBranchBar::BuildVarRow()
{
    FVarRow = new QWidget(FContent);
    FVarRow->setObjectName(QStringLiteral("BranchVarRow"));
    FVarRowLayout = new TBranchBarRow(FVarRow, 30);
    for (int i = 0; i < BranchVarCount; ++i) {
        const QString caption =
            QLatin1String(kVars[i].Label) + QStringLiteral("   %") + QLatin1String(kVars[i].Name) + QLatin1Char('%');
        QPushButton* button = AddBarButton(FVarRowLayout, caption, kVars[i].Width, QLatin1String(kVars[i].Hint));
        button->setProperty("Tag", i);
        // The index is captured by value: i changes with each turn of the loop and is gone once
        // the row is built.
        connect(button, &QPushButton::clicked, this, [this, i] { BranchVarClick(i); });
    }
    QLabel* help = NewLabel(FVarRow,
                            QStringLiteral("Click one to put it in the Branch box. Each makes one branch per value "
                                           "found among the computers. In branch tags write them top down like the "
                                           "tree, for example Backups > [%Customer%]."),
                            12, ThemeMutedTextColor(), false, TLabelForm().Height(0));
    help->setWordWrap(true);
    FVarRowLayout->SetFill(help, 200);
    FVarRow->hide();
}

void TBranchBar::BuildAskRow()
{
    FAskRow = new QWidget(FContent);
    FAskRow->setObjectName(QStringLiteral("BranchAskRow"));
    FAskRowLayout = new TBranchBarRow(FAskRow, 34);
    FAskBtn1 = new QPushButton(FAskRow);
    FAskBtn1->setObjectName(QStringLiteral("BranchAsk1"));
    FAskBtn1->setFixedWidth(170);
    FAskRowLayout->AddFixed(FAskBtn1);
    FAskBtn2 = new QPushButton(FAskRow);
    FAskBtn2->setObjectName(QStringLiteral("BranchAsk2"));
    FAskBtn2->setFixedWidth(140);
    FAskRowLayout->AddFixed(FAskBtn2);
    // The number tells the two answers apart. Only a rename offers both; the other questions hide
    // the second button.
    connect(FAskBtn1, &QPushButton::clicked, this, [this] { BranchAskClick(1); });
    connect(FAskBtn2, &QPushButton::clicked, this, [this] { BranchAskClick(2); });
    QPushButton* cancel =
        AddBarButton(FAskRowLayout, QStringLiteral("Cancel"), 70, QStringLiteral("Closes the question and changes nothing"));
    connect(cancel, &QPushButton::clicked, this, [this] { HideBranchAsk(); });
    FAskLabel = NewLabel(FAskRow, QString(), 12, ThemeTextColor(), false, TLabelForm().Height(0));
    FAskLabel->setObjectName(QStringLiteral("BranchAskText"));
    FAskLabel->setWordWrap(true);
    FAskRowLayout->SetFill(FAskLabel, 220);
    FAskRow->hide();
}

void TBranchBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOutBranchBar();
}

// Measures the visible rows at the width they will get, stacks them with gaps of 4, then fixes the
// bar's height to match. Call it after anything that shows, hides or rewraps a row, or the bar
// keeps its old height.
void TBranchBar::LayOutBranchBar()
{
    // Before the first layout pass the bar has no width of its own yet: one line a row.
    const int outer = width() > 1 ? width() : 4000;
    FScroll->ensurePolished();
    const int room = outer - 2 * FScroll->frameWidth();
    const int w = std::max(room, LeastWidth);
    const int main = FMainRow->HeightFor(w);
    const int vars = FVarRow->isHidden() ? 0 : FVarRowLayout->HeightFor(w);
    const int ask = FAskRow->isHidden() ? 0 : FAskRowLayout->HeightFor(w);
    int y = 0;
    FMainRowWidget->setGeometry(0, y, w, main);
    y += main + 4;
    if (vars > 0) {
        FVarRow->setGeometry(0, y, w, vars);
        y += vars + 4;
    }
    if (ask > 0)
        FAskRow->setGeometry(0, y, w, ask);
    // The content ends at the last row, so the final gap of 4 is taken off, while the bar keeps it
    // as space below. With heights 32, 0 and 34 the question row starts at 36 and ends at 70,
    // which is 74 - 4.
    const int rows = BranchBarHeight(main, vars, ask) - 4;
    FContent->resize(w, rows);
    // When the rows are wider than the room, the sideways scroll bar appears under them; its
    // height is added so that it doesn't cover the last row.
    const int bar = w > room ? FScroll->horizontalScrollBar()->sizeHint().height() : 0;
    FScroll->setGeometry(0, 0, outer, rows + bar + 2 * FScroll->frameWidth());
    const int height = BranchBarHeight(main, vars, ask) + bar + 2 * FScroll->frameWidth();
    // setFixedHeight() can resize the bar, which calls resizeEvent and then this method again.
    // Setting the height only when it differs ends that circle.
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

int TBranchBar::SelectedId() const
{
    // The selection is kept in the tree, not here, so the two can't disagree. 0 stands for no
    // selection, also when there is no tree.
    return FHost.Tree ? FHost.Tree->SelectedBranchId : 0;
}

void TBranchBar::SetSelectedId(int id)
{
    if (FHost.Tree)
        FHost.Tree->SelectedBranchId = id;
}

void TBranchBar::Status(const QString& text, bool isError)
{
    if (FHost.Status)
        FHost.Status(text, isError);
}

void TBranchBar::Guarded(const QString& what, const std::function<void()>& action)
{
    // An exception mustn't travel through Qt's event handling, so it is caught and reported here.
    // When a database call throws, the rest of the action is skipped: BranchDone isn't reached,
    // and the typed name stays in the box.
    try {
        action();
    } catch (const std::exception& e) {
        if (FHost.ReportError)
            FHost.ReportError(what, e);
    }
}

void TBranchBar::ShowBranchSelection()
{
    TBranchDb& db = BranchDb();
    // The text reads only the tree's names and the selection: the same copy of the tree
    // (held here, so no other takes its place) with the same selection shows the same text.
    std::shared_ptr<const TBranchTree> tree = db.Tree();
    if (tree && tree == FShownTree && SelectedId() == FShownSelected)
        return;
    // The selected branch may have been deleted meanwhile; the selection is reset before the text
    // is made, so that no stale id remains.
    if (SelectedId() != 0 && !db.Find(SelectedId()))
        SetSelectedId(0);
    const QString text = BranchSelectionText(db, SelectedId());
    // A new path can wrap onto more or fewer lines, so the heights are worked out again, but only
    // when the text really changed.
    if (FPathLabel->text() != text) {
        FPathLabel->setText(text);
        LayOutBranchBar();
    }
    FShownTree = std::move(tree);
    FShownSelected = SelectedId();
}

// ---- variables and the tick box ----------------------------------------------------------------

void TBranchBar::BranchVarsClick()
{
    FVarRow->setVisible(FVarRow->isHidden());
    LayOutBranchBar();
}

void TBranchBar::BranchVarClick(int index)
{
    if (index < 0 || index >= BranchVarCount)
        return;
    const QString variable = QLatin1Char('%') + QLatin1String(kVars[index].Name) + QLatin1Char('%');
    QString text = FNameEdit->text();
    int caret = FNameEdit->cursorPosition();
    if (caret < 0 || caret > text.size())
        caret = int(text.size());
    text.insert(caret, variable);
    FNameEdit->setText(text);
    FVarRow->hide();
    LayOutBranchBar();
    FNameEdit->setFocus();
    // setText() moved the caret to the end, but it belongs right after the inserted text: with the
    // caret at 3, the 7 characters of %Model% put it at 10.
    FNameEdit->setCursorPosition(caret + int(variable.size()));
}

void TBranchBar::HideEmptyBranchesChange()
{
    if (FHost.Settings)
        FHost.Settings->HideEmptyBranches = FHideEmptyBox->isChecked();
    Guarded(QStringLiteral("Saving the Branches view"), [this] {
        if (FHost.SaveSettings)
            FHost.SaveSettings();
    });
    // The tree is rebuilt even if saving failed, since the setting in memory has changed already.
    if (FHost.BuildTree)
        FHost.BuildTree();
}

// ---- the ask row ---------------------------------------------------------------------------------

void TBranchBar::ShowBranchAsk(TBranchAskMode mode, const QString& question, const QString& first,
                               const QString& second)
{
    // The caller has to store what the answer needs (FPlan, FAskName or FLastAdded), because
    // BranchAskClick gets only the number of the button.
    FAskMode = mode;
    FAskLabel->setText(question);
    FAskBtn1->setText(first);
    FAskBtn1->setFixedWidth(FittedWidth(first, 170));
    FAskBtn2->setText(second);
    FAskBtn2->setFixedWidth(FittedWidth(second, 140));
    // An empty second caption hides the button, and Place then skips it without leaving a gap.
    FAskBtn2->setVisible(!second.isEmpty());
    FAskRow->show();
    LayOutBranchBar();
}

// FPlan and FLastAdded survive this, but FAskName doesn't: RenameBranchClick must call it before
// storing the new name, not after.
void TBranchBar::HideBranchAsk()
{
    FAskMode = bamNone;
    FAskName.clear();
    FAskRow->hide();
    LayOutBranchBar();
}

bool TBranchBar::CloseAsk()
{
    if (FAskRow->isHidden())
        return false;
    HideBranchAsk();
    return true;
}

// The shared end of a successful change, called after the database was written. It empties the
// name box, so callers must have read the name by then.
void TBranchBar::BranchDone(const QString& text)
{
    HideBranchAsk();
    FNameEdit->clear();
    Status(text, false);
    ComputerStore().BranchesChanged();
    ShowBranchSelection();
}

void TBranchBar::OpenBranchNode(qint32 id)
{
    if (FHost.Tree)
        FHost.Tree->OpenBranchNode(id);
}

// ---- adding ------------------------------------------------------------------------------------------

void TBranchBar::PlanBranchAdd(const QList<qint32>& parents, const QString& where)
{
    // Closes an older question first, so that its button can't be pressed for the new plan.
    HideBranchAsk();
    const QString name = TrimText(FNameEdit->text());
    if (name.isEmpty()) {
        Status(QStringLiteral("Type a branch name (or a variable such as %Customer%) first."), true);
        return;
    }
    QStringList names{name};
    const bool variables = HasBranchVars(name);
    if (variables) {
        names = ExpandBranchNames(ComputerStore().Computers(), name);
        // Also empty when there are computers but none has a value for one of the variables used.
        if (names.isEmpty()) {
            Status(QStringLiteral("There are no computers in the list yet, so there are no values for the variables."),
                   true);
            return;
        }
    }
    FPlan = PlanBranches(BranchDb(), parents, names);
    if (FPlan.Count() == 0) {
        Status(EmptyPlanText(FPlan), true);
        return;
    }
    // Only a plain name for a single parent is added without asking. With two parents of which one
    // already has the name, just one branch is planned as well, but the question is shown, and it
    // tells what is skipped.
    if (FPlan.Count() == 1 && !variables && parents.size() == 1) {
        AddPlannedBranches();
        return;
    }
    ShowBranchAsk(bamAdd, PlanQuestion(FPlan, where), QStringLiteral("Add %1 branches").arg(FPlan.Count()), QString());
}

void TBranchBar::AddPlannedBranches()
{
    if (FPlan.Count() == 0)
        return;
    const QList<qint32> ids = BranchDb().AddBranches(FPlan.Parents, FPlan.Names);
    // Replaces the ids of the add before, so Undo add reaches back one step only.
    FLastAdded = ids;
    // Opens the parents so that the new branches can be seen; parent 0 is the top level and has no
    // node to open.
    for (const qint32 parent : FPlan.Parents)
        if (parent != 0)
            OpenBranchNode(parent);
    // An emptied plan makes a second call return at the guard above instead of adding the same
    // branches again.
    FPlan = TBranchPlan();
    BranchDone(AddedText(int(ids.size()), FHost.Settings && FHost.Settings->HideEmptyBranches));
}

void TBranchBar::AddAtTopClick()
{
    Guarded(QStringLiteral("Adding branches"), [this] { PlanBranchAdd({0}, QStringLiteral("at the top level")); });
}

void TBranchBar::AddInsideClick()
{
    Guarded(QStringLiteral("Adding branches"), [this] {
        TBranchDb& db = BranchDb();
        if (SelectedId() == 0 || !db.Find(SelectedId())) {
            HideBranchAsk();
            Status(QStringLiteral("Click a branch first, then add inside it."), true);
            return;
        }
        PlanBranchAdd({SelectedId()}, QStringLiteral("inside ") + Quoted(db.PathText(SelectedId())));
    });
}

void TBranchBar::AddInEachChildClick()
{
    Guarded(QStringLiteral("Adding branches"), [this] {
        TBranchDb& db = BranchDb();
        // A stale selection turns into 0, and the children of 0 are the top-level branches, so the
        // same call below covers both cases.
        if (SelectedId() != 0 && !db.Find(SelectedId()))
            SetSelectedId(0);
        const int selected = SelectedId();
        QList<qint32> parents;
        // Ids are collected, not the pointers, as the plan may wait for an answer while the tree
        // changes.
        for (const TBranch* child : db.Children(selected))
            parents.append(child->Id);
        if (parents.isEmpty()) {
            HideBranchAsk();
            Status(selected != 0 ? QStringLiteral("The selected branch has no branches under it yet.")
                                 : QStringLiteral("There are no branches yet to add inside."),
                   true);
            return;
        }
        const QString where =
            selected != 0 ? QStringLiteral("inside each of the %1 branches under ").arg(parents.size()) +
                                Quoted(db.PathText(selected))
                          : QStringLiteral("inside each of the %1 top-level branches").arg(parents.size());
        PlanBranchAdd(parents, where);
    });
}

void TBranchBar::UndoAddClick()
{
    HideBranchAsk();
    TBranchDb& db = BranchDb();
    // Branches deleted since the add are dropped from the list, so the question gives the right
    // number: of 5 added with 2 gone, it offers to remove 3.
    QList<qint32> left;
    for (const qint32 id : std::as_const(FLastAdded))
        if (db.Find(id))
            left.append(id);
    FLastAdded = left;
    if (FLastAdded.isEmpty()) {
        Status(QStringLiteral("Nothing to undo: the last added branches are already gone."), true);
        return;
    }
    const int count = int(FLastAdded.size());
    ShowBranchAsk(bamUndo,
                  QStringLiteral("Remove the %1 branches added last, and anything added under them since? Computers "
                                 "and their tags are not changed.")
                      .arg(count),
                  QStringLiteral("Remove %1 branches").arg(count), QString());
}

// ---- renaming and deleting ---------------------------------------------------------------------------

bool TBranchBar::CheckBranchName(qint32 parent, qint32 exceptId)
{
    const QString name = TrimText(FNameEdit->text());
    QString message;
    if (!ValidBranchName(name, message)) {
        Status(message, true);
        return false;
    }
    // exceptId leaves the branch being renamed out of the search, so that it isn't reported as a
    // clash with itself when only the letter case changes.
    if (BranchDb().SiblingExists(parent, name, exceptId)) {
        Status(QStringLiteral("There is already a branch called ") + Quoted(name) + QStringLiteral(" there."), true);
        return false;
    }
    return true;
}

void TBranchBar::RenameBranchClick()
{
    HideBranchAsk();
    TBranchDb& db = BranchDb();
    const TBranch* branch = SelectedId() != 0 ? db.Find(SelectedId()) : nullptr;
    if (!branch) {
        Status(QStringLiteral("Click a branch first, then type its new name and press Rename selected."), true);
        return;
    }
    const QString newName = TrimText(FNameEdit->text());
    if (newName.isEmpty()) {
        Status(QStringLiteral("Type the new name in the Branch box first."), true);
        return;
    }
    if (!CheckBranchName(branch->ParentId, branch->Id))
        return;
    // Copied because branch points into the tree that the rename changes, and the old name is
    // needed for the message afterwards.
    const QString oldName = branch->Name;
    if (newName == oldName)
        return;
    const qint32 id = branch->Id;
    const int tagsUsing = db.CountTagsUsing(oldName);
    // No question is asked when no tag uses the old name, or when the new one differs only in
    // ASCII letter case, as from sales to Sales. The tags are left alone in both cases.
    if (tagsUsing == 0 || SameTextAscii(newName, oldName)) {
        Guarded(QStringLiteral("Renaming a branch"), [&] {
            BranchDb().RenameBranch(id, newName);
            BranchDone(QStringLiteral("Renamed ") + Quoted(oldName) + QStringLiteral(" to ") + Quoted(newName) +
                       QLatin1Char('.'));
        });
        return;
    }
    // Kept in a member because the box can be edited while the question is open; the answer uses
    // the name that was checked and shown.
    FAskName = newName;
    // NameCount includes this branch, hence the 1 taken off: three branches of that name give a
    // note about 2 others.
    ShowBranchAsk(bamRename, RenameQuestion(tagsUsing, oldName, newName, db.NameCount(oldName) - 1),
                  QStringLiteral("Rename and change tags"), QStringLiteral("Rename branch only"));
}

void TBranchBar::DeleteBranchClick()
{
    HideBranchAsk();
    TBranchDb& db = BranchDb();
    if (SelectedId() == 0 || !db.Find(SelectedId())) {
        Status(QStringLiteral("Click a branch first, then press Delete selected."), true);
        return;
    }
    ShowBranchAsk(bamDelete, DeleteQuestion(db.PathText(SelectedId()), db.DescendantCount(SelectedId())),
                  QStringLiteral("Delete"), QString());
}

void TBranchBar::BranchAskClick(int tag)
{
    Guarded(QStringLiteral("Changing a branch"), [this, tag] {
        TBranchDb& db = BranchDb();
        // Looked up anew, since the branch may have gone between question and answer; rename and
        // delete then just close the question.
        const TBranch* branch = SelectedId() != 0 ? db.Find(SelectedId()) : nullptr;
        switch (FAskMode) {
        case bamRename: {
            if (!branch) {
                HideBranchAsk();
                return;
            }
            const QString oldName = branch->Name;
            const QString newName = FAskName;
            db.RenameBranch(branch->Id, newName);
            if (tag == 1) {
                // Changes the old name in tags everywhere, not just for this branch, which is why
                // the question warned of other branches with the same name.
                db.RenameTagsEverywhere(oldName, newName);
                BranchDone(QStringLiteral("Renamed ") + Quoted(oldName) + QStringLiteral(" to ") + Quoted(newName) +
                           QStringLiteral(" and changed the tags that used it."));
            } else {
                BranchDone(QStringLiteral("Renamed ") + Quoted(oldName) + QStringLiteral(" to ") + Quoted(newName) +
                           QStringLiteral(". Tags were not changed."));
            }
            return;
        }
        case bamDelete: {
            if (!branch) {
                HideBranchAsk();
                return;
            }
            // The path has to be read before the deletion, for the message.
            const QString path = db.PathText(branch->Id);
            db.DeleteBranch(branch->Id);
            // Cleared before BranchDone refreshes the bar, so that the deleted branch isn't looked
            // up again.
            SetSelectedId(0);
            BranchDone(QStringLiteral("Deleted ") + Quoted(path) + QLatin1Char('.'));
            return;
        }
        case bamAdd: AddPlannedBranches(); return;
        case bamUndo: {
            db.DeleteBranches(FLastAdded);
            // UndoAddClick cut the list down to the branches that still existed, so its size is
            // the number given in the question.
            const int count = int(FLastAdded.size());
            // With the list empty, another Undo add reports that there is nothing left to undo.
            FLastAdded.clear();
            BranchDone(QStringLiteral("Removed the %1 branches added last.").arg(count));
            return;
        }
        case bamNone: HideBranchAsk(); return;
        }
    });
}

}  // namespace pelidor
