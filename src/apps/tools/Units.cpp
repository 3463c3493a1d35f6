/*
 * Turns typed text into numbers, converts them between units and writes the results back as text.
 * A constant table gives each unit its category, factor and offset, and a unit's row index is its
 * identity for the functions here. A typed amount goes through ParseAmount, ConvertUnit takes it
 * through the category's base unit, and FormatAmount writes it plainly for copying, or
 * FormatAmountForDisplay writes the same digits with the user's separators. Nothing is kept
 * between calls, so the functions need no particular order.
 */
#include "apps/tools/Units.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

namespace pelidor {

namespace {

// clang-format off
constexpr std::array<TUnitDef, UnitCount> kUnits = {{
    {0, u"Millimetres", u"mm", 0.001, 0},
    {0, u"Centimetres", u"cm", 0.01, 0},
    {0, u"Metres", u"m", 1, 0},
    {0, u"Kilometres", u"km", 1000, 0},
    {0, u"Inches", u"in", 0.0254, 0},
    {0, u"Feet", u"ft", 0.3048, 0},
    {0, u"Yards", u"yd", 0.9144, 0},
    {0, u"Miles", u"mi", 1609.344, 0},
    {0, u"Nautical miles", u"nmi", 1852, 0},
    {0, u"Rack units", u"U", 0.04445, 0},
    {1, u"Square centimetres", u"cm²", 0.0001, 0},
    {1, u"Square metres", u"m²", 1, 0},
    {1, u"Hectares", u"ha", 10000, 0},
    {1, u"Square kilometres", u"km²", 1000000, 0},
    {1, u"Square inches", u"in²", 0.00064516, 0},
    {1, u"Square feet", u"ft²", 0.09290304, 0},
    {1, u"Square yards", u"yd²", 0.83612736, 0},
    {1, u"Acres", u"ac", 4046.8564224, 0},
    {1, u"Square miles", u"mi²", 2589988.110336, 0},
    {2, u"Millilitres", u"ml", 0.001, 0},
    {2, u"Litres", u"l", 1, 0},
    {2, u"Cubic metres", u"m³", 1000, 0},
    {2, u"Teaspoons (US)", u"tsp", 0.00492892159375, 0},
    {2, u"Tablespoons (US)", u"tbsp", 0.01478676478125, 0},
    {2, u"Fluid ounces (US)", u"fl oz", 0.0295735295625, 0},
    {2, u"Cups (US)", u"cup", 0.2365882365, 0},
    {2, u"Pints (US)", u"pt", 0.473176473, 0},
    {2, u"Quarts (US)", u"qt", 0.946352946, 0},
    {2, u"Gallons (US)", u"gal", 3.785411784, 0},
    {2, u"Gallons (UK)", u"UK gal", 4.54609, 0},
    {2, u"Cubic feet", u"ft³", 28.316846592, 0},
    {2, u"Cubic inches", u"in³", 0.016387064, 0},
    {3, u"Milligrams", u"mg", 0.000001, 0},
    {3, u"Grams", u"g", 0.001, 0},
    {3, u"Kilograms", u"kg", 1, 0},
    {3, u"Tonnes", u"t", 1000, 0},
    {3, u"Ounces", u"oz", 0.028349523125, 0},
    {3, u"Pounds", u"lb", 0.45359237, 0},
    {3, u"Stones", u"st", 6.35029318, 0},
    {3, u"Short tons (US)", u"ton", 907.18474, 0},
    {4, u"Celsius", u"°C", 1, 273.15},
    {4, u"Fahrenheit", u"°F", 0.5555555555555556, 255.3722222222222},
    {4, u"Kelvin", u"K", 1, 0},
    {5, u"Metres per second", u"m/s", 1, 0},
    {5, u"Kilometres per hour", u"km/h", 0.2777777777777778, 0},
    {5, u"Miles per hour", u"mph", 0.44704, 0},
    {5, u"Feet per second", u"ft/s", 0.3048, 0},
    {5, u"Knots", u"kn", 0.5144444444444445, 0},
    {6, u"Bits", u"bit", 0.125, 0},
    {6, u"Bytes", u"B", 1, 0},
    {6, u"Kilobytes", u"KB", 1000, 0},
    {6, u"Megabytes", u"MB", 1000000, 0},
    {6, u"Gigabytes", u"GB", 1000000000, 0},
    {6, u"Terabytes", u"TB", 1000000000000, 0},
    {6, u"Petabytes", u"PB", 1000000000000000, 0},
    {6, u"Kibibytes (1024)", u"KiB", 1024, 0},
    {6, u"Mebibytes (1024²)", u"MiB", 1048576, 0},
    {6, u"Gibibytes (1024³)", u"GiB", 1073741824, 0},
    {6, u"Tebibytes (1024⁴)", u"TiB", 1099511627776, 0},
    {6, u"Megabits", u"Mbit", 125000, 0},
    {6, u"Gigabits", u"Gbit", 125000000, 0},
    {7, u"Bits per second", u"bit/s", 1, 0},
    {7, u"Kilobits per second", u"kbit/s", 1000, 0},
    {7, u"Megabits per second", u"Mbit/s", 1000000, 0},
    {7, u"Gigabits per second", u"Gbit/s", 1000000000, 0},
    {7, u"Bytes per second", u"B/s", 8, 0},
    {7, u"Kilobytes per second", u"KB/s", 8000, 0},
    {7, u"Megabytes per second", u"MB/s", 8000000, 0},
    {7, u"Gigabytes per second", u"GB/s", 8000000000, 0},
    {7, u"Mebibytes per second", u"MiB/s", 8388608, 0},
    {7, u"Gigabytes per hour", u"GB/h", 2222222.222222222, 0},
    {7, u"Terabytes per day", u"TB/day", 92592592.5925926, 0},
    {8, u"Milliseconds", u"ms", 0.001, 0},
    {8, u"Seconds", u"s", 1, 0},
    {8, u"Minutes", u"min", 60, 0},
    {8, u"Hours", u"h", 3600, 0},
    {8, u"Days", u"d", 86400, 0},
    {8, u"Weeks", u"wk", 604800, 0},
    {8, u"Months (average)", u"mo", 2629746, 0},
    {8, u"Years (average)", u"yr", 31556952, 0},
    {9, u"Pascals", u"Pa", 1, 0},
    {9, u"Kilopascals", u"kPa", 1000, 0},
    {9, u"Bar", u"bar", 100000, 0},
    {9, u"Millibar", u"mbar", 100, 0},
    {9, u"Pounds per square inch", u"psi", 6894.757293168, 0},
    {9, u"Atmospheres", u"atm", 101325, 0},
    {9, u"Millimetres of mercury", u"mmHg", 133.322387415, 0},
    {9, u"Inches of mercury", u"inHg", 3386.389, 0},
    {10, u"Joules", u"J", 1, 0},
    {10, u"Kilojoules", u"kJ", 1000, 0},
    {10, u"Calories", u"cal", 4.184, 0},
    {10, u"Kilocalories", u"kcal", 4184, 0},
    {10, u"Watt hours", u"Wh", 3600, 0},
    {10, u"Kilowatt hours", u"kWh", 3600000, 0},
    {10, u"British thermal units", u"BTU", 1055.05585262, 0},
    {10, u"Milliamp hours at 5 V", u"mAh@5V", 18, 0},
    {11, u"Watts", u"W", 1, 0},
    {11, u"Kilowatts", u"kW", 1000, 0},
    {11, u"Horsepower (mechanical)", u"hp", 745.69987158227, 0},
    {11, u"Horsepower (metric)", u"PS", 735.49875, 0},
    {11, u"BTU per hour", u"BTU/h", 0.29307107017, 0},
    {11, u"Tons of cooling", u"TR", 3516.8528420667, 0},
    {11, u"Kilocalories per hour", u"kcal/h", 1.1622222222, 0},
    {11, u"Megawatts", u"MW", 1000000, 0},
    {11, u"Milliwatts", u"mW", 0.001, 0},
}};
// clang-format on

QString StripZeros(QString digits)
{
    // Without a point the zeros belong to the whole number: "1500" must not shrink to "15".
    if (!digits.contains(QLatin1Char('.')))
        return digits;
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    // A fraction of nothing but zeros leaves its point behind: "2.000" becomes "2." above and "2"
    // here.
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    return digits;
}

}  // namespace

// The position of a name is the Category number used in kUnits, so both must be changed together.
// A number outside 0 to 11 gives an empty string.
QString UnitCategoryName(int category)
{
    static const char* const names[UnitCategoryCount] = {"Length",    "Area",      "Volume", "Weight",
                                                         "Temperature", "Speed",   "Data size", "Data rate",
                                                         "Time",      "Pressure",  "Energy", "Power"};
    return category >= 0 && category < UnitCategoryCount ? QString::fromLatin1(names[category]) : QString();
}

// The index into this array is what gets stored as the chosen unit. Inserting or moving a row
// makes a saved index point at a different unit, and UnitCount has to match the number of rows.
const std::array<TUnitDef, UnitCount>& UnitTable()
{
    return kUnits;
}

// Scans the whole table, so a category's units need not stand together. The table order becomes
// the order on screen, and the first row found is the one the panel falls back to. An unknown
// category gives an empty list.
QList<int> UnitsOfCategory(int category)
{
    QList<int> rows;
    for (int i = 0; i < UnitCount; ++i)
        if (kUnits[i].Category == category)
            rows << i;
    return rows;
}

// Neither index is checked, and nothing compares the categories: the caller must pass valid rows
// of one category. 100 °C to °F: the base is 100 * 1 + 273.15 = 373.15 K, less 255.3722 is
// 117.7778, and divided by 0.5556 that is 212.
double ConvertUnit(double amount, int from, int to)
{
    const TUnitDef& f = kUnits[from];
    const TUnitDef& t = kUnits[to];
    const double base = amount * f.Factor + f.Offset;
    const double result = (base - t.Offset) / t.Factor;
    // 32 °F to °C subtracts two nearly equal numbers around 273.15, which can leave something like
    // 1E-14 instead of 0. Anything smaller than a billionth of the numbers involved, here about
    // 0.0000005, counts as 0. Targets without an offset skip this, so a tiny length or weight
    // keeps its value.
    if (t.Offset != 0 && (std::abs(base) + std::abs(t.Offset)) * 0.000000001 / t.Factor > std::abs(result))
        return 0;
    return result;
}

// Reduces the text to digits with one "." and then reads it in the C locale. value is written only
// on success, so after false the caller still has its old number.
bool ParseAmount(const QString& text, double& value)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.remove(QLatin1Char('\''));
    if (s.isEmpty())
        return false;
    const qsizetype lastDot = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype lastComma = s.lastIndexOf(QLatin1Char(','));
    // With both marks present the later one is the decimal separator, whatever the locale:
    // "1,234.5" and "1.234,5" both become "1234.5".
    if (lastDot >= 0 && lastComma >= 0) {
        if (lastComma < lastDot) {
            s.remove(QLatin1Char(','));
        } else {
            s.remove(QLatin1Char('.'));
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        }
    } else if (lastComma >= 0) {
        // A number has only one decimal separator, so repeated commas can only be thousands marks:
        // "1,234,567" becomes "1234567".
        if (s.count(QLatin1Char(',')) >= 2)
            s.remove(QLatin1Char(','));
        else if (QLocale().decimalPoint() == QLatin1String(".") && s.size() - lastComma - 1 == 3)
            s.remove(QLatin1Char(','));
        else
            s.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // Only a sign, digits, one point and an exponent: no "inf", "nan", hex or blanks.
    for (QChar c : s)
        if (!c.isDigit() && c != u'.' && c != u'+' && c != u'-' && c != u'e' && c != u'E')
            return false;
    bool ok = false;
    // The separators are already settled, so the user's locale must not have a second say here. An
    // exponent too large for a double, as in "1e999", is refused.
    const double number = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

QString FormatAmount(double value)
{
    // Catches negative zero as well, which would otherwise print as "-0". Infinity, which a
    // conversion of a huge amount can reach, and NaN have no digits to lay out and go out as Qt's
    // own words.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QStringLiteral("0") : QString::number(value);
    char buffer[64];
    // Nine decimals plus the leading digit make 10 significant digits. The exponent is taken from
    // this rounded text and not from value, because rounding can add a digit: 9.99999999999
    // becomes 1.000000000e+01, which has two whole digits.
    std::snprintf(buffer, sizeof buffer, "%.9e", value);
    const QString scientific = QString::fromLatin1(buffer);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    const double rounded = QLocale::c().toDouble(scientific);
    const double magnitude = std::abs(rounded);
    if (magnitude >= 0.0001 && magnitude < 1e15) {
        // 10 significant digits, but every digit of the whole part (a double holds 15).
        const int wholeDigits = exponent + 1;
        // 1234567890123 has 13 whole digits and keeps all 13; ten would turn its last three into
        // zeros. 12.34 has two, so it gets 10 significant digits, 8 of them decimals:
        // "12.34000000", stripped to "12.34".
        const int significant = wholeDigits > 10 ? std::min(wholeDigits, 15) : 10;
        std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, value);
        // Rounds to the significant digits first; the fixed notation below then only lays out the
        // kept number, with zeros that StripZeros removes.
        const double kept = QLocale::c().toDouble(QString::fromLatin1(buffer));
        const int decimals = std::max(0, significant - wholeDigits);
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, kept);
        return StripZeros(QString::fromLatin1(buffer));
    }
    // Only the part before the "e" is stripped, so the exponent's own zeros are safe: 1.5e20
    // becomes "1.5E20" and 0.0000001 becomes "1E-7".
    return StripZeros(scientific.left(e)) + QLatin1Char('E') + QString::number(exponent);
}

// Works on the text of FormatAmount instead of formatting anew, so the number shown and the number
// copied cannot differ in their digits.
QString FormatAmountForDisplay(double value)
{
    const QLocale locale;
    const QString plain = FormatAmount(value);
    // Exponent form has a single digit before the point, so there is nothing to group and only the
    // decimal separator changes.
    if (plain.contains(QLatin1Char('E')))
        return QString(plain).replace(QLatin1Char('.'), locale.decimalPoint());
    // The sign is set aside so that it does not count as a digit when the groups are measured.
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: in
        // "1234567" before the 2 (six left) and the 5 (three left). The test for i > 0 keeps
        // "123456" from starting with one.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += whole[i];
    }
    if (point >= 0)
        grouped += locale.decimalPoint() + digits.mid(point + 1);
    return negative ? QLatin1Char('-') + grouped : grouped;
}

}  // namespace pelidor
