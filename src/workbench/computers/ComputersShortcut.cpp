/*
 * Turns the state of a Computers page into the JSON text of a shortcut, reads such text back, and
 * words the message about filters that find nothing. The writer puts a readable summary beside the
 * state, and the reader ignores it. Reading yields the chips and a count of the unreadable ones;
 * the chips go with a computer list to the gap search, whose captions and that count make up the
 * message. The functions share no state.
 */
#include "workbench/computers/ComputersShortcut.h"

#include "core/Basics.h"

namespace pelidor {

namespace {

const char16_t* const kViewNames[3] = {u"Customers view", u"Branches view", u"Table"};

}  // namespace

// ---- the text ------------------------------------------------------------------------------

QString ShortcutSummary(const TComputersState& state)
{
    QStringList parts;
    for (const TFilterChip& chip : state.Chips)
        if (chip.Active)
            parts << FilterChipCaption(chip);
    const QString search = state.Search.trimmed();
    if (!search.isEmpty())
        parts << QStringLiteral("search \"") + search + QLatin1Char('"');
    if (state.OnlyFavorites)
        parts << QStringLiteral("only favorites");
    // Reached also when all chips are paused: such chips are in the JSON but add nothing to the
    // summary.
    if (parts.isEmpty())
        parts << QStringLiteral("All computers");
    // The check keeps the index inside the three names. A View of 7 is summarised as the Customers
    // view although the JSON gets the 7; the reader then turns it into 0 as well.
    parts << QString::fromUtf16(kViewNames[state.View >= 0 && state.View <= 2 ? state.View : 0]);
    return parts.join(QStringLiteral(", "));
}

QString ComputersShortcutJson(const TComputersState& state)
{
    JsonValue chips = JsonValue::Array();
    for (const TFilterChip& chip : state.Chips)
        chips.Append(JsonValue::String(FilterChipText(chip)));
    JsonValue root = JsonValue::Object();
    root.Add(QStringLiteral("v"), JsonValue::Number(qint64(1)));
    root.Add(QStringLiteral("chips"), std::move(chips));
    root.Add(QStringLiteral("search"), JsonValue::String(state.Search));
    root.Add(QStringLiteral("areas"), JsonValue::Number(qint64(SearchAreasToInt(state.Areas))));
    root.Add(QStringLiteral("fav"), JsonValue::Bool(state.OnlyFavorites));
    root.Add(QStringLiteral("view"), JsonValue::Number(qint64(state.View)));
    root.Add(QStringLiteral("sort"), JsonValue::Number(qint64(state.SortCol)));
    root.Add(QStringLiteral("desc"), JsonValue::Bool(state.SortDesc));
    root.Add(QStringLiteral("what"), JsonValue::String(ShortcutSummary(state)));
    return root.ToCompactText();
}

bool ReadComputersShortcut(const QString& text, TShortcutRead& read)
{
    // Cleared first, so that a failed read leaves the defaults and not the result of an earlier
    // one.
    read = TShortcutRead();
    JsonValue root;
    try {
        root = JsonValue::Parse(text);
    } catch (const EJsonError&) {
        return false;
    }
    if (!root.IsObject())
        return false;
    if (const JsonValue* chips = JArr(root, u"chips")) {
        for (int i = 0; i < chips->Count(); ++i) {
            const JsonValue& element = chips->At(i);
            TFilterChip chip;
            // An element that is not a string is tried as its own JSON text, so a bad one is
            // counted in Unknown and the chips after it are still read.
            if (ParseFilterChip(element.IsString() ? element.Text() : element.ToCompactText(), chip))
                read.Chips << chip;
            else
                ++read.Unknown;
        }
    }
    read.Search = JStr(root, u"search");
    if (root.Find(u"areas"))
        read.Areas = SearchAreasFromInt(JInt(root, u"areas"));
    read.OnlyFavorites = JBool(root, u"fav");
    if (root.Find(u"view")) {
        const int view = JInt(root, u"view");
        read.View = view >= 0 && view <= 2 ? view : 0;
    }
    if (root.Find(u"sort")) {
        // Taken as it stands, without a range check. The direction is read only along with a
        // column: "desc" without "sort" leaves SortDesc false.
        read.SortCol = JInt(root, u"sort");
        read.SortDesc = JBool(root, u"desc");
    }
    return true;
}

// ---- the gaps ------------------------------------------------------------------------------

QStringList ShortcutGaps(const JsonValue* computers, const QList<TFilterChip>& chips)
{
    QStringList gaps;
    for (const TFilterChip& chip : chips) {
        if (!chip.Active || chip.Match == TChipMatch::cmContains)
            continue;
        bool found = false;
        // The search stops at the first match. With a null list nothing is found, and each chip
        // that gets this far becomes a gap.
        for (int i = 0; computers && !found && i < computers->Count(); ++i)
            found = MatchesChip(&computers->At(i), chip);
        if (!found)
            gaps << FilterChipCaption(chip);
    }
    return gaps;
}

QString ShortcutGapsText(const QString& name, const QStringList& gaps, int unknown)
{
    QString text;
    if (!gaps.isEmpty())
        text = QStringLiteral("No computer here matches ") + gaps.join(QStringLiteral(", ")) +
               QStringLiteral(". The customer or source may not be in this Pelidorion. The other filters still work; "
                              "remove that one to see more.");
    // Without gaps the text starts with the joining space, which trimmed() takes off.
    if (unknown > 0)
        text = (text + QLatin1Char(' ') + QString::number(unknown) +
                QStringLiteral(" filter(s) of this shortcut come from a newer Pelidorion and were left out."))
                   .trimmed();
    // The name alone is no message: with nothing to report the result stays empty.
    if (!text.isEmpty() && !name.isEmpty())
        text = name + QStringLiteral(": ") + text;
    return text;
}

}  // namespace pelidor
