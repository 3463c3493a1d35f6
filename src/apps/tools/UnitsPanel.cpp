// The units converter's panel in its tool window.

#include "app/PageWindow.h"
#include "apps/tools/ToolPanels.h"
#include "apps/tools/Units.h"
#include "look/Widgets.h"
#include "look/Zoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace pelidor {

namespace {

// Passing the list to the constructor appends the item and makes the list its owner, so callers
// need not keep or delete the pointer.
QListWidgetItem* AddListItem(QListWidget* list, const QString& text, const QString& hint)
{
    auto* item = new QListWidgetItem(text, list);
    item->setToolTip(hint);
    item->setSizeHint(QSize(0, ToPixels(28)));
    return item;
}

}  // namespace

// Builds the three columns, restores the stored choice and connects the signals last, so that
// restoring triggers no handlers. It fills no results itself; those come from RecalcUnits.
void TToolWindow::BuildUnits()
{
    // Has to come first: the rest of this method and the handlers reach the panel's parts through
    // FUnits.
    FUnits = std::make_unique<TUnitsFields>();
    TUnitsFields& f = *FUnits;
    AddToolIntro(QStringLiteral("Pick what to convert on the left, then the unit you have, and type the amount. All the "
                                "other units are worked out at once. Click a line to copy its number."));
    auto* area = new QWidget(FBody);
    auto* columns = new QHBoxLayout(area);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(8);

    f.Cats = MakeResultList(area);
    f.Cats->setSelectionMode(QAbstractItemView::SingleSelection);
    f.Cats->setFixedWidth(150);
    f.Cats->setToolTip(QStringLiteral("What to convert"));
    for (int i = 0; i < UnitCategoryCount; ++i)
        AddListItem(f.Cats, UnitCategoryName(i), QStringLiteral("Convert ") + UnitCategoryName(i).toLower());
    columns->addWidget(f.Cats);

    f.FromList = MakeResultList(area);
    f.FromList->setSelectionMode(QAbstractItemView::SingleSelection);
    f.FromList->setFixedWidth(230);
    f.FromList->setToolTip(QStringLiteral("The unit of the amount you have"));
    columns->addWidget(f.FromList);

    auto* right = new QWidget(area);
    auto* stack = new QVBoxLayout(right);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* amountRow = new QWidget(right);
    amountRow->setFixedHeight(30);
    auto* amountLayout = new QHBoxLayout(amountRow);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    amountLayout->setSpacing(0);
    QLabel* amountLabel = NewLabel(amountRow, QStringLiteral("Amount:"), 13, ThemeTextColor(), true);
    amountLabel->setFixedWidth(80);
    // A widget that lets mouse events pass through gets no tooltip of its own, so this is switched
    // off for the label to show its hint.
    amountLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    amountLabel->setToolTip(QStringLiteral("How much of the unit picked in the middle"));
    amountLayout->addWidget(amountLabel, 0, Qt::AlignVCenter);
    f.Amount = MakeToolEdit(amountRow, QStringLiteral("for example 1.5"),
                            QStringLiteral("The amount to convert, in the unit picked in the middle (1.5, 1,5, 1 500 and "
                                           "1e6 all work)"));
    stack->addWidget(amountRow);
    MakeToolResults(right, QStringLiteral("Click a line to copy its number"));
    stack->addWidget(FResults, 1);
    columns->addWidget(right, 1);
    AddToolFill(area);

    bool ok = false;
    const int cat = ReadToolValue(QStringLiteral("units"), QStringLiteral("Category"), QStringLiteral("0")).toInt(&ok);
    // The stored text may be anything: a non-number gives category 0 and a number outside the
    // range moves to the nearest end, 99 to 11. f.Cat is therefore a valid category from here on.
    f.Cat = ok ? std::clamp(cat, 0, UnitCategoryCount - 1) : 0;
    const int from = ReadToolValue(QStringLiteral("units"), QStringLiteral("From"), QStringLiteral("-1")).toInt(&ok);
    // Not checked against the table here, because FillFromList does that together with the
    // category.
    f.From = ok ? from : -1;
    f.Amount->setText(ReadToolValue(QStringLiteral("units"), QStringLiteral("Amount"), QStringLiteral("1")));
    f.Cats->setCurrentRow(f.Cat);
    FillFromList();
    connect(f.Cats, &QListWidget::currentRowChanged, this, [this] { CategoryChange(); });
    connect(f.FromList, &QListWidget::currentRowChanged, this, [this] { FromUnitChange(); });
    connect(f.Amount, &QLineEdit::textChanged, this, [this] {
        if (!FUpdating)
            RecalcUnits();
    });
}

// Rebuilds the middle list for f.Cat. FromUnits runs parallel to the list and translates a list
// row into a table row. Once the signals are connected, callers set FUpdating around this, since
// selecting a row emits currentRowChanged.
void TToolWindow::FillFromList()
{
    TUnitsFields& f = *FUnits;
    f.FromUnits = UnitsOfCategory(f.Cat);
    // A unit that is out of range or from another category gives way to the category's first: with
    // category 4, a stored 2 (Metres) becomes 40 (Celsius).
    if (f.From < 0 || f.From >= UnitCount || UnitTable()[f.From].Category != f.Cat)
        f.From = f.FromUnits.value(0, -1);
    f.FromList->setUpdatesEnabled(false);
    f.FromList->clear();
    int selected = 0;
    for (int i = 0; i < f.FromUnits.size(); ++i) {
        const TUnitDef& unit = UnitTable()[f.FromUnits[i]];
        const QString name = unit.Name.toString();
        AddListItem(f.FromList, name + QStringLiteral(" (") + unit.Symbol.toString() + QLatin1Char(')'),
                    QStringLiteral("The amount is in ") + name.toLower());
        if (f.FromUnits[i] == f.From)
            selected = i;
    }
    f.FromList->setCurrentRow(selected);
    f.FromList->setUpdatesEnabled(true);
}

void TToolWindow::CategoryChange()
{
    TUnitsFields& f = *FUnits;
    const int row = f.Cats->currentRow();
    // No selection, or the category already shown, changes nothing; rebuilding for the latter
    // would throw away the chosen unit.
    if (row < 0 || row == f.Cat)
        return;
    f.Cat = row;
    f.From = -1;
    // Keeps FromUnitChange quiet while the list is refilled; otherwise the results would be worked
    // out there and again below.
    FUpdating = true;
    FillFromList();
    FUpdating = false;
    RecalcUnits();
}

void TToolWindow::FromUnitChange()
{
    TUnitsFields& f = *FUnits;
    const int row = f.FromList->currentRow();
    if (FUpdating || row < 0 || row >= f.FromUnits.size())
        return;
    // List rows count within the category: row 1 under Temperature is table row 41, Fahrenheit.
    f.From = f.FromUnits[row];
    RecalcUnits();
}

// Empties the results before looking at the amount, so that an empty or unreadable one leaves no
// lines from the previous calculation. Each branch runs on to the end, where painting is switched
// on again; an early return would leave the list frozen.
void TToolWindow::RecalcUnits()
{
    TUnitsFields& f = *FUnits;
    FResults->setUpdatesEnabled(false);
    FResults->clear();
    const QString text = f.Amount->text().trimmed();
    double amount = 0;
    // An empty box is a normal state while typing, so it gets a prompt and not the error look.
    if (text.isEmpty()) {
        SetToolStatus(QStringLiteral("Type an amount."), false);
    } else if (!ParseAmount(text, amount)) {
        SetToolStatus(QLatin1Char('"') + text + QStringLiteral("\" is not a number."), true);
    } else if (f.From >= 0) {
        const QString fromSymbol = UnitTable()[f.From].Symbol.toString();
        const QString shownAmount = FormatAmountForDisplay(amount);
        SetToolStatus(shownAmount + QLatin1Char(' ') + fromSymbol + QStringLiteral(" is:"), false);
        // The unit converted from is listed too, highlighted, so the list keeps the same lines
        // whichever unit is picked.
        for (int row : f.FromUnits) {
            const TUnitDef& unit = UnitTable()[row];
            const double x = ConvertUnit(amount, f.From, row);
            const QString symbol = unit.Symbol.toString();
            const QString shown = FormatAmountForDisplay(x);
            // Shown and copied text differ on purpose: 1.5 km gives a metres line that reads
            // "1,500 m" with English separators but copies "1500", which other programs can read
            // as a number.
            const QString copy = FormatAmount(x);
            AddToolResult(unit.Name.toString(), shown + QLatin1Char(' ') + symbol, copy,
                          QStringLiteral("%1 %2 = %3 %4. Click to copy %5.").arg(shownAmount, fromSymbol, shown, symbol, copy),
                          row == f.From);
        }
    }
    FResults->setUpdatesEnabled(true);
}

}  // namespace pelidor
