/*
 * Builds the rows of the computer tree, grouped by customer or by branch, and finds a computer's
 * id from a key, a name or a typed text. BuildTreeRows sorts the shown records, groups them and
 * writes the rows through TRowSink; for branches it first counts upwards through the parents, then
 * TBranchBuild walks down and writes. TTreeState carries the open and closed groups from one build
 * to the next. OpenBranchNode relies on the default that the last branch build stored there.
 */
#include "workbench/ComputerTree.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "platform/Text.h"

#include <QHash>
#include <algorithm>

namespace pelidor {

namespace {

const QString kNoBranchKey = QStringLiteral("b:none");

// Group rows stop below this depth and the walk up the parents after this many steps,
// so that a damaged branch file with a cycle still ends.
constexpr int kMaxBranchDepth = 40;
constexpr int kMaxParentSteps = 100;

// The texts go in through one arg call, which replaces all markers at once, so a "%3" inside a
// customer or branch name stays as written.
QString GroupRowText(const QString& indent, bool open, const QString& name, int count)
{
    return QStringLiteral("%1%2 %3  (%4)").arg(indent, open ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"), name,
                                               QString::number(count));
}

QString Blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

const QString& EightBlanks()
{
    static const QString blanks = Blanks(8);
    return blanks;
}

// One shown computer with what the sort compares.
struct TShown {
    // Points into input.Computers, so that array must stay unchanged during the build.
    const JsonValue* Record;
    QString CustomerKey;  // a to z in upper case
    QString NameKey;
    int Id;
};

// Keeps the three lists in step: each row adds one entry to each. A group has id 0 and a key, a
// computer has its id and an empty key.
class TRowSink {
public:
    explicit TRowSink(TTreeRows& rows) : FRows(rows) {}
    void Group(const QString& text, const QString& key)
    {
        FRows.Texts << text;
        FRows.Ids << 0;
        FRows.Keys << key;
    }
    void Computer(const QString& indent, const TShown& shown, const TTreeInput& input)
    {
        FRows.Texts << indent + EightBlanks() + input.RowText(*shown.Record);
        FRows.Ids << shown.Id;
        FRows.Keys << QString();
    }

private:
    TTreeRows& FRows;
};

struct TBranchBuild {
    const TTreeInput& Input;
    TTreeState& State;
    TBranchDb& Db;
    bool Filtered;
    QHash<int, int> Counts;
    QHash<int, std::vector<const TShown*>> Direct;
    TRowSink& Sink;

    // Writes the branches below parentId, each followed by its sub-branches and then by the
    // computers placed directly in it. A closed branch gets its own row only, with a count that
    // still includes what lies below.
    void AddRows(int parentId, int depth)
    {
        if (depth > kMaxBranchDepth)
            return;
        const QString indent = Blanks(8 * depth);
        for (TBranch* branch : Db.Children(parentId)) {
            const int count = Counts.value(branch->Id, 0);
            // Without a filter and without HideEmptyBranches an empty branch gets a row too; with
            // either, a branch needs a computer in it or below it.
            if (!((!Filtered && !Input.HideEmptyBranches) || count > 0))
                continue;
            const QString key = QStringLiteral("b:") + QString::number(branch->Id);
            const bool open = State.IsGroupOpen(key, State.BranchDefaultOpen);
            QString text = GroupRowText(indent, open, branch->Name, count);
            if (branch->Id == State.SelectedBranchId)
                text += QStringLiteral("   \u25C2 selected");
            Sink.Group(text, key);
            if (!open)
                continue;
            AddRows(branch->Id, depth + 1);
            for (const TShown* shown : Direct.value(branch->Id))
                Sink.Computer(indent, *shown, Input);
        }
    }
};

}  // namespace

// The binary search needs Toggled sorted ascending, an order that Toggle keeps by inserting at the
// lower bound.
bool TTreeState::IsToggled(const QString& key) const
{
    const auto it = std::lower_bound(Toggled.cbegin(), Toggled.cend(), key);
    return it != Toggled.cend() && *it == key;
}

void TTreeState::Toggle(const QString& key)
{
    const auto it = std::lower_bound(Toggled.begin(), Toggled.end(), key);
    if (it != Toggled.end() && *it == key)
        Toggled.erase(it);
    else
        Toggled.insert(it, key);
}

// Toggled holds the groups that differ from their default. If branches start closed, the key has
// to be in the list for this one to be open; if they start open, it has to be out. Toggle runs
// only when that is not yet so, and a second call changes nothing.
void TTreeState::OpenBranchNode(int id)
{
    const QString key = QStringLiteral("b:") + QString::number(id);
    if (IsToggled(key) != !BranchDefaultOpen)
        Toggle(key);
}

// Has to give the same form as the keys made in BuildTreeRows: "Acme" and "ACME" both become
// "c:ACME".
QString CustomerGroupKey(const QString& customer)
{
    return QStringLiteral("c:") + AsciiUpper(customer);
}

QString ComputerRowText(const JsonValue& record, bool favorite)
{
    QString text = JStr(record, u"name") + QStringLiteral("   [") + ComputerStatus(&record) + QLatin1Char(']');
    if (favorite)
        text.prepend(QStringLiteral("\u2605 "));
    return text;
}

// The favorites wording goes before the filter wording when both are set: 12 shown of 340 gives
// "12 of 340 computers (only favorites)".
QString TreeCountLine(bool hasList, int total, int shown, bool filtered, bool onlyFavorites)
{
    if (!hasList || total == 0)
        return QStringLiteral("No computers yet. Run a sync from the Today page.");
    if (onlyFavorites)
        return QStringLiteral("%1 of %2 computers (only favorites)").arg(shown).arg(total);
    if (filtered)
        return QStringLiteral("%1 of %2 computers").arg(shown).arg(total);
    return QStringLiteral("All %1 computers").arg(total);
}

TTreeRows BuildTreeRows(TTreeState& state, const TTreeInput& input)
{
    TTreeRows rows;
    // A toggle is relative to the default, and filter and view can change that default, so old
    // toggles could mean the opposite.
    if (input.Filtered != state.LastBuildFiltered || input.View != state.LastGroupBy)
        state.Toggled.clear();
    state.LastBuildFiltered = input.Filtered;
    state.LastGroupBy = input.View;

    // The shown computers, sorted: by customer then name, or by name, a to z folded. The
    // sort is stable, so equal keys keep the list's order and one customer's computers
    // stay together whatever case its name is written in.
    std::vector<TShown> shown;
    shown.reserve(input.Shown.size());
    const bool byCustomer = input.View != 1;
    for (const int index : input.Shown) {
        const JsonValue* record = &input.Computers->At(index);
        shown.push_back({record, byCustomer ? AsciiUpper(JStr(record, u"customer")) : QString(),
                         AsciiUpper(JStr(record, u"name")), JInt(record, u"id")});
        rows.ShownIds.insert(shown.back().Id);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const TShown& a, const TShown& b) {
        if (const int c = a.CustomerKey.compare(b.CustomerKey); c != 0)
            return c < 0;
        return a.NameKey < b.NameKey;
    });
    rows.Shown = int(shown.size());

    TRowSink sink(rows);
    if (byCustomer) {
        QHash<QString, int> counts;
        for (const TShown& s : shown)
            ++counts[s.CustomerKey];
        // Ten customers start open; eleven start closed unless a filter is on.
        const bool defaultOpen = input.Filtered || counts.size() <= 10;
        const QString* groupKey = nullptr;
        bool open = false;
        for (const TShown& s : shown) {
            // The sort has put equal keys side by side, so a changed key starts a new group. The
            // heading takes the spelling of the group's first record.
            if (!groupKey || *groupKey != s.CustomerKey) {
                groupKey = &s.CustomerKey;
                const QString key = QStringLiteral("c:") + s.CustomerKey;
                open = state.IsGroupOpen(key, defaultOpen);
                sink.Group(GroupRowText(QString(), open, JStr(s.Record, u"customer"), counts.value(s.CustomerKey)), key);
            }
            if (open)
                sink.Computer(QString(), s, input);
        }
    } else if (input.Branches) {
        TBranchDb& db = *input.Branches;
        TBranchBuild build{input, state, db, input.Filtered, {}, {}, sink};
        std::vector<const TShown*> noBranch;
        for (const TShown& s : shown) {
            const QList<qint32> placed =
                db.Placements(JStr(s.Record, u"branch_tags"), BranchVarValuesOf(s.Record));
            if (placed.isEmpty()) {
                noBranch.push_back(&s);
                continue;
            }
            // A set, so a computer counts once per branch. Placed in branches 2 and 3 that share
            // parent 1, it adds one to each of the three, yet gets a row under both 2 and 3.
            QSet<int> counted;
            for (const qint32 id : placed) {
                build.Direct[id].push_back(&s);
                int current = id;
                for (int step = 0; step < kMaxParentSteps && current != 0; ++step) {
                    const TBranch* branch = db.Find(current);
                    if (!branch)
                        break;
                    counted.insert(current);
                    current = branch->ParentId;
                }
            }
            for (const int id : counted)
                ++build.Counts[id];
        }
        // Stored before AddRows, which reads it, and kept for later calls of OpenBranchNode.
        state.BranchDefaultOpen = input.Filtered || db.Count() <= 30;
        build.AddRows(0, 0);
        if (!noBranch.empty()) {
            const bool defaultOpen = input.Filtered || noBranch.size() <= 50;
            const bool open = state.IsGroupOpen(kNoBranchKey, defaultOpen);
            sink.Group(GroupRowText(QString(), open, QStringLiteral("(Not in any branch)"), int(noBranch.size())),
                       kNoBranchKey);
            if (open)
                for (const TShown* s : noBranch)
                    sink.Computer(QString(), *s, input);
        }
    }

    const int total = input.Computers ? input.Computers->Count() : 0;
    rows.CountLine = TreeCountLine(input.Computers != nullptr, total, rows.Shown, input.Filtered, input.OnlyFavorites);
    return rows;
}

// A key match returns at once, while names are tallied to the end. A name decides only when
// exactly one record bears it: two called "PC-1" give 0, as does no match.
int FindComputerId(const JsonValue* computers, const QString& key, const QString& name)
{
    if (!computers)
        return 0;
    int nameCount = 0;
    int nameId = 0;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        if (!key.isEmpty()) {
            if (SameTextAscii(AssetKeyOf(record), key))
                return JInt(record, u"id");
            for (const QString& extra : ExtraAssetKeys(record))
                if (SameTextAscii(extra, key))
                    return JInt(record, u"id");
        }
        if (!name.isEmpty() && SameTextAscii(JStr(record, u"name"), name)) {
            ++nameCount;
            nameId = JInt(record, u"id");
        }
    }
    return nameCount == 1 ? nameId : 0;
}

// The first record in list order that matches by name, syncro_id or id wins. Names match without
// regard to ASCII case, the two ids exactly.
int ComputerIdFromText(const JsonValue* computers, const QString& text)
{
    const QString wanted = TrimText(text);
    if (wanted.isEmpty() || !computers)
        return 0;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        if (SameTextAscii(JStr(record, u"name"), wanted) || JStr(record, u"syncro_id") == wanted ||
            JStr(record, u"id") == wanted)
            return JInt(record, u"id");
    }
    return 0;
}

}  // namespace pelidor
