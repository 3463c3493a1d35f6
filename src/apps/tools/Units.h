#pragma once
// The units converter's table and arithmetic: twelve categories of units, each unit a
// factor (and, for Celsius and Fahrenheit, an offset) from its category's base unit;
// reading an amount typed with either decimal separator and with thousands marks, and
// writing one plainly for copying or with the user's separators for showing. A unit is
// known everywhere by its row in UnitTable (what "tools.ini" stores).

#include <QList>
#include <QString>
#include <QStringView>
#include <array>

namespace pelidor {

struct TUnitDef {
    int Category;
    QStringView Name;
    QStringView Symbol;
    double Factor;  // one unit in the category's base unit
    double Offset;  // the base-unit value of the unit's zero
};

inline constexpr int UnitCategoryCount = 12;
inline constexpr int UnitCount = 105;

// "Length", "Area", ... "Power".
QString UnitCategoryName(int category);
const std::array<TUnitDef, UnitCount>& UnitTable();
// The rows of the category in table order.
QList<int> UnitsOfCategory(int category);
// Through the base unit; a result that is only a rounding remainder near an offset
// unit's zero is 0.
double ConvertUnit(double amount, int from, int to);
// Blanks, no-break spaces and apostrophes ignored; "," and "." read by the user's decimal
// separator where the text leaves it open. False for no finite number.
bool ParseAmount(const QString& text, double& value);
// Plain with ".", 10 significant digits but never fewer than the whole part's (at most
// 15); exponent form outside 0.0001 to 10^15 ("1.5E20", "1E-7").
QString FormatAmount(double value);
// The same with the user's decimal and thousands separators.
QString FormatAmountForDisplay(double value);

}  // namespace pelidor
