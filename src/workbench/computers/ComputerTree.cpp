/*
 * Sorts the computer records for one view and turns that order into flat rows of groups and
 * computers. A TTreeOrder is built first. BuildTreeRowList then walks it together with the shown
 * computers and the open state in TTreeState, and fills a TTreeRowList that holds list indexes
 * instead of texts. TreeRowText makes a row's text later by looking the record up again, so the
 * list, the order and the rows must belong together. BuildTreeRows runs these steps in one go, and
 * the last functions pick or find computers in the same list.
 */
#include "workbench/computers/ComputerTree.h"

#include "computers/AssetKey.h"
#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "computers/ComputerFacts.h"
#include "computers/ComputerFilter.h"
#include "computers/ComputerStore.h"
#include "computers/SortKeys.h"
#include "core/Basics.h"
#include "platform/Text.h"

#include <QHash>
#include <algorithm>

namespace pelidor {

namespace {

// Begins like a branch key, but "none" is no number: the page's click code fails to parse it as a
// branch id and just toggles the group.
const QString kNoBranchKey = QStringLiteral("b:none");

// Group rows stop below this depth and the walk up the parents after this many steps,
// so that a damaged branch file with a cycle still ends.
constexpr int kMaxBranchDepth = 40;
constexpr int kMaxParentSteps = 100;

QString GroupRowText(const QString& indent, bool open, const QString& name, int count)
{
    // One arg call fills all the places in a single pass, so a name that itself contains "%1" is
    // left as it is.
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

// What the order compares: the customer (Customers view only) and the name, a to z in
// upper case, then the list index.
struct TSortKey {
    QString Customer;
    QString Name;
    int Index;
};

TSortKey SortKeyOf(const JsonValue& record, int index, bool byCustomer)
{
    return {byCustomer ? AsciiUpper(JStr(record, u"customer")) : QString(), AsciiUpper(JStr(record, u"name")), index};
}

// The list index settles equal names, so two different records never tie. Holds relies on that
// when it compares neighbours strictly.
bool SortsBefore(const TSortKey& a, const TSortKey& b)
{
    if (const int c = a.Customer.compare(b.Customer); c != 0)
        return c < 0;
    if (const int c = a.Name.compare(b.Name); c != 0)
        return c < 0;
    return a.Index < b.Index;
}

// Appends rows in drawing order. It keeps references, so the row list and the order must outlive
// it.
class TRowSink {
public:
    TRowSink(TTreeRowList& rows, const TTreeOrder& order) : FRows(rows), FOrder(order) {}
    void Group(int depth, const QString& name, const QString& key, int count, bool open, bool selected = false)
    {
        // The size is read before the group is added below, which makes Item the new group's own
        // index: 0 for the first, 1 for the next.
        FRows.Rows.push_back({int(FRows.Groups.size()), 0, depth, true});
        FRows.Groups.push_back({name, key, count, open, selected});
    }
    void Computer(int depth, int index) { FRows.Rows.push_back({index, FOrder.Id(index), depth, false}); }

private:
    TTreeRowList& FRows;
    const TTreeOrder& FOrder;
};

struct TBranchBuild {
    const TTreeInput& Input;
    TTreeState& State;
    const TBranchTree& Tree;
    bool Filtered;
    // By branch id: the distinct shown computers in the branch or anywhere below it.
    QHash<int, int> Counts;
    // By branch id: list indexes of the computers placed in that very branch, in the kept order.
    QHash<int, std::vector<int>> Direct;
    TRowSink& Sink;

    // Goes depth first: the group row, then its child branches with all their rows, then the
    // branch's own computers. A closed branch adds its group row and nothing below it.
    void AddRows(int parentId, int depth)
    {
        if (depth > kMaxBranchDepth)
            return;
        for (const int position : Tree.ChildPositions(parentId)) {
            const TBranch& branch = Tree.Branches()[size_t(position)];
            const int count = Counts.value(branch.Id, 0);
            // A branch without shown computers gets a row only when the build is unfiltered and
            // empty branches are not hidden.
            if (!((!Filtered && !Input.HideEmptyBranches) || count > 0))
                continue;
            const QString key = QStringLiteral("b:") + QString::number(branch.Id);
            const bool open = State.IsGroupOpen(key, State.BranchDefaultOpen);
            Sink.Group(depth, branch.Name, key, count, open, branch.Id == State.SelectedBranchId);
            if (!open)
                continue;
            AddRows(branch.Id, depth + 1);
            // The computers take the group's own depth, because TreeRowText adds a further eight
            // blanks to a computer row.
            for (const int index : Direct.value(branch.Id))
                Sink.Computer(depth, index);
        }
    }
};

}  // namespace

bool TTreeState::IsToggled(const QString& key) const
{
    // The binary search needs Toggled sorted. Toggle keeps it so by inserting at the place this
    // same search gives.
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

void TTreeState::OpenBranchNode(int id)
{
    const QString key = QStringLiteral("b:") + QString::number(id);
    // A group is open when "toggled" differs from the default. With groups open by default the key
    // must be absent, with groups closed by default it must be present, and it is flipped only
    // when that is not yet so.
    if (IsToggled(key) != !BranchDefaultOpen)
        Toggle(key);
}

QString CustomerGroupKey(const QString& customer)
{
    // Holds cuts off this two-character prefix to compare the customer, so the two must change
    // together.
    return QStringLiteral("c:") + AsciiUpper(customer);
}

QString ComputerRowText(const JsonValue& record, bool favorite)
{
    QString text = JStr(record, u"name") + QStringLiteral("   [") + ComputerStatus(&record) + QLatin1Char(']');
    if (favorite)
        text.prepend(QStringLiteral("\u2605 "));
    return text;
}

QString TreeCountLine(bool hasList, int total, int shown, bool filtered, bool onlyFavorites)
{
    if (!hasList || total == 0)
        return QStringLiteral("No computers yet. Run a sync from the Today page.");
    // Tested before the filtered case, because the page sets filtered as well whenever only
    // favorites are shown.
    if (onlyFavorites)
        return QStringLiteral("%1 of %2 computers (only favorites)").arg(shown).arg(total);
    if (filtered)
        return QStringLiteral("%1 of %2 computers").arg(shown).arg(total);
    return QStringLiteral("All %1 computers").arg(total);
}

// ---- the kept order --------------------------------------------------------------

void TTreeOrder::Clear()
{
    Order.clear();
    Group.clear();
    GroupKeys.clear();
    GroupFirst.clear();
    FIds.clear();
    FPlace.clear();
    FBuilt = false;
    FView = -1;
}

void TTreeOrder::Build(const JsonValue* computers, int view)
{
    TListSortKeys keys;
    keys.Build(computers, {});
    Build(computers, keys, view);
}

void TTreeOrder::Build(const JsonValue* computers, const TListSortKeys& listKeys, int view)
{
    Clear();
    FBuilt = true;
    FView = view;
    const int count = computers ? computers->Count() : 0;
    TListSortKeys own;
    const TListSortKeys* keys = &listKeys;
    // The keys are read by list index, so keys of another length are replaced by ones made here.
    // Just the counts are compared: the caller must pass keys made from this list.
    if (keys->Count() != count) {
        own.Build(computers, {});
        keys = &own;
    }
    const bool byCustomer = view != 1;
    // The ranks of the folded customer and name among the list's, made once per list.
    struct TRankKey {
        int Customer;
        int Name;
        int Index;
    };
    std::vector<TRankKey> sortKeys;
    sortKeys.reserve(size_t(count));
    FIds = keys->Ids();
    FPlace.assign(size_t(count), -1);
    const std::vector<int>& names = keys->Names();
    const std::vector<int>& customers = keys->Customers();
    // Entries that are no objects are left out of the order but still use up a list index. With an
    // object, a null and an object, Order holds 0 and 2, and FPlace[1] stays -1.
    for (int i = 0; i < count; ++i)
        if (keys->IsObject(i))
            sortKeys.push_back({byCustomer ? TListSortKeys::Rank(customers[size_t(i)]) : 0,
                                TListSortKeys::Rank(names[size_t(i)]), i});
    // std::sort does not keep equal elements in place, so the index comparison is what gives list
    // order between equal names.
    std::sort(sortKeys.begin(), sortKeys.end(), [](const TRankKey& a, const TRankKey& b) {
        if (a.Customer != b.Customer)
            return a.Customer < b.Customer;
        if (a.Name != b.Name)
            return a.Name < b.Name;
        return a.Index < b.Index;
    });
    Order.reserve(sortKeys.size());
    int lastCustomer = -1;
    for (const TRankKey& key : sortKeys) {
        FPlace[size_t(key.Index)] = int(Order.size());
        Order.push_back(key.Index);
        if (!byCustomer)
            continue;
        // Equal customers stand next to each other after the sort, so each change of rank starts
        // exactly one group.
        if (key.Customer != lastCustomer) {
            lastCustomer = key.Customer;
            GroupKeys << CustomerGroupKey(JStr(computers->At(key.Index), u"customer"));
            // The record is already in Order here, hence the minus one for its place.
            GroupFirst.push_back(int(Order.size()) - 1);
        }
        Group.push_back(int(GroupKeys.size()) - 1);
    }
    // The end mark lets a group's size be read as the next start minus its own. Customers A, A, B
    // give 0, 2, 3, so the sizes are 2 and 1.
    if (byCustomer)
        GroupFirst.push_back(int(Order.size()));
}

// Compares the record with its two neighbours alone, which is enough while the rest of the order
// is still sorted. An index of -1 from IndexOfId gives false.
bool TTreeOrder::Holds(const JsonValue* computers, int index) const
{
    if (!FBuilt || !computers || index < 0 || index >= int(FPlace.size()) || index >= computers->Count())
        return false;
    const JsonValue& record = computers->At(index);
    const int place = FPlace[size_t(index)];
    if (place < 0 || !record.IsObject() || JInt(record, u"id") != FIds[size_t(index)])
        return false;
    const bool byCustomer = FView != 1;
    const TSortKey key = SortKeyOf(record, index, byCustomer);
    // The neighbours alone would not show this: between A and C, a customer changed from B to BB
    // still sorts in place, but its group key is out of date.
    if (byCustomer && QStringView(GroupKeys[Group[size_t(place)]]).mid(2) != key.Customer)
        return false;
    if (place > 0 && !SortsBefore(SortKeyOf(computers->At(Order[size_t(place - 1)]), Order[size_t(place - 1)], byCustomer), key))
        return false;
    const size_t next = size_t(place) + 1;
    return next >= Order.size() || SortsBefore(key, SortKeyOf(computers->At(Order[next]), Order[next], byCustomer));
}

int TTreeOrder::IndexOfId(int id) const
{
    // Entries that are no objects carry id 0, so 0 can never name a computer.
    if (id == 0)
        return -1;
    const auto it = std::find(FIds.cbegin(), FIds.cend(), id);
    return it == FIds.cend() || FPlace[size_t(it - FIds.cbegin())] < 0 ? -1 : int(it - FIds.cbegin());
}

// ---- rows -------------------------------------------------------------------------

QString TTreeRowList::Key(int row) const
{
    const TTreeRow& r = Rows[size_t(row)];
    return r.IsGroup ? Groups[size_t(r.Item)].Key : QString();
}

int TTreeRowList::RowOfId(int id) const
{
    if (id == 0)
        return -1;
    // A computer inside a closed group has no row, so this can give -1 while IsShown is true. One
    // placed in several branches has several rows.
    for (size_t row = 0; row < Rows.size(); ++row)
        if (Rows[row].Id == id)
            return int(row);
    return -1;
}

bool TTreeRowList::IsShown(const TTreeOrder& order, int id) const
{
    const int index = order.IndexOfId(id);
    return index >= 0 && (AllShown || (size_t(index) < ShownMask.size() && ShownMask[size_t(index)]));
}

QString TreeRowText(const TTreeRowList& rows, int row, const JsonValue* computers,
                    const std::function<QString(const JsonValue&)>& rowText)
{
    if (row < 0 || row >= rows.Count())
        return {};
    const TTreeRow& r = rows.Rows[size_t(row)];
    // A group at depth 1 starts after 8 blanks and its computers after 16.
    const QString indent = Blanks(8 * r.Depth);
    if (r.IsGroup) {
        const TTreeGroupRow& group = rows.Groups[size_t(r.Item)];
        QString text = GroupRowText(indent, group.Open, group.Name, group.Count);
        if (group.Selected)
            text += QStringLiteral("   \u25C2 selected");
        return text;
    }
    if (!computers || r.Item >= computers->Count())
        return {};
    return indent + EightBlanks() + rowText(computers->At(r.Item));
}

TTreeRowList BuildTreeRowList(TTreeState& state, const TTreeOrder& order, const TTreeInput& input)
{
    TTreeRowList rows;
    // A toggle means "differs from the default", and the filter changes the default. A customer
    // toggled open among 20 closed ones would turn closed once a search opens groups by default,
    // so old toggles must go before any group is asked for.
    if (input.Filtered != state.LastBuildFiltered || input.View != state.LastGroupBy)
        state.Toggled.clear();
    state.LastBuildFiltered = input.Filtered;
    state.LastGroupBy = input.View;

    const int total = input.Computers ? input.Computers->Count() : 0;
    rows.AllShown = input.AllShown && input.Computers;
    if (rows.AllShown) {
        // Counts the object records, while total counts every entry of the list.
        rows.Shown = int(order.Order.size());
    } else {
        rows.ShownMask.assign(size_t(total), 0);
        // Indexes out of range, repeated or pointing at a non-object are passed over, so Shown
        // equals the number of marks in the mask.
        for (const int index : input.Shown)
            if (index >= 0 && index < total && !rows.ShownMask[size_t(index)] && input.Computers->At(index).IsObject()) {
                rows.ShownMask[size_t(index)] = 1;
                ++rows.Shown;
            }
    }
    const auto shown = [&rows](int index) { return rows.AllShown || rows.ShownMask[size_t(index)]; };

    TRowSink sink(rows, order);
    if (input.View != 1) {
        // Each group's count and the place of its first shown computer, which names it.
        const int groups = int(order.GroupKeys.size());
        std::vector<int> counts(size_t(groups), 0);
        std::vector<int> first(size_t(groups), -1);
        int used = 0;
        // With everything shown, the sizes come from the group starts without walking the
        // computers. The size test makes sure the end mark is there.
        if (rows.AllShown && order.GroupFirst.size() == size_t(groups) + 1) {
            for (int group = 0; group < groups; ++group) {
                first[size_t(group)] = order.GroupFirst[size_t(group)];
                counts[size_t(group)] = order.GroupFirst[size_t(group) + 1] - first[size_t(group)];
                used += counts[size_t(group)] > 0;
            }
        } else {
            for (size_t place = 0; place < order.Order.size(); ++place) {
                if (!shown(order.Order[place]))
                    continue;
                const int group = order.Group[place];
                // A count still at 0 marks the group's first shown computer, whose spelling of the
                // customer becomes the group's name.
                if (counts[size_t(group)]++ == 0) {
                    first[size_t(group)] = int(place);
                    ++used;
                }
            }
        }
        // Up to 10 groups with shown computers start open; from 11 on they start closed unless the
        // list is filtered.
        const bool defaultOpen = input.Filtered || used <= 10;
        for (int group = 0; group < groups; ++group) {
            if (counts[size_t(group)] == 0)
                continue;
            const QString& key = order.GroupKeys[group];
            const bool open = state.IsGroupOpen(key, defaultOpen);
            const int firstPlace = first[size_t(group)];
            sink.Group(0, JStr(input.Computers->At(order.Order[size_t(firstPlace)]), u"customer"), key,
                       counts[size_t(group)], open);
            if (!open)
                continue;
            // Each group fills one unbroken run of places, so the loop can end at the first place
            // of another group.
            for (size_t place = size_t(firstPlace); place < order.Order.size() && order.Group[place] == group; ++place)
                if (shown(order.Order[place]))
                    sink.Computer(0, order.Order[place]);
        }
    } else if (input.Branches) {
        const TBranchTree& tree = *input.Branches;
        TPlacementMemo ownMemo;
        TPlacementMemo& memo = input.Placed ? *input.Placed : ownMemo;
        TBranchBuild build{input, state, tree, input.Filtered, {}, {}, sink};
        std::vector<int> noBranch;
        for (const int index : order.Order) {
            if (!shown(index))
                continue;
            // Most computers carry no tags: they are placed nowhere without their values.
            const JsonValue* record = &input.Computers->At(index);
            const QString tags = JStr(record, u"branch_tags");
            const QList<qint32> placed =
                TrimText(tags).isEmpty() ? QList<qint32>() : memo.Placements(tree, tags, BranchVarValuesOf(record));
            if (placed.isEmpty()) {
                noBranch.push_back(index);
                continue;
            }
            // A set, so that a computer counts once per branch. Placed in branches 5 and 6, both
            // under 2, it adds 1 to each of the three, not 2 to their parent.
            QSet<int> counted;
            for (const qint32 id : placed) {
                build.Direct[id].push_back(index);
                int current = id;
                for (int step = 0; step < kMaxParentSteps && current != 0; ++step) {
                    const TBranch* branch = tree.Find(current);
                    // A placement or parent id that the tree does not know ends the walk; the
                    // branches passed so far still count.
                    if (!branch)
                        break;
                    counted.insert(current);
                    current = branch->ParentId;
                }
            }
            for (const int id : counted)
                ++build.Counts[id];
        }
        // Must be set before AddRows, which reads it for every branch. OpenBranchNode uses the
        // same value between builds.
        state.BranchDefaultOpen = input.Filtered || tree.Count() <= 30;
        build.AddRows(0, 0);
        if (!noBranch.empty()) {
            const bool defaultOpen = input.Filtered || noBranch.size() <= 50;
            const bool open = state.IsGroupOpen(kNoBranchKey, defaultOpen);
            sink.Group(0, QStringLiteral("(Not in any branch)"), kNoBranchKey, int(noBranch.size()), open);
            if (open)
                for (const int index : noBranch)
                    sink.Computer(0, index);
        }
    }

    rows.CountLine = TreeCountLine(input.Computers != nullptr, total, rows.Shown, input.Filtered, input.OnlyFavorites);
    return rows;
}

TTreeRows BuildTreeRows(TTreeState& state, const TTreeInput& input)
{
    TTreeOrder order;
    order.Build(input.Computers, input.View);
    const TTreeRowList list = BuildTreeRowList(state, order, input);
    TTreeRows rows;
    for (int row = 0; row < list.Count(); ++row) {
        rows.Texts << TreeRowText(list, row, input.Computers, input.RowText);
        rows.Ids << list.Id(row);
        rows.Keys << list.Key(row);
    }
    // The mask is empty when everything is shown, so the ids come from the order here and the loop
    // below does nothing.
    if (list.AllShown)
        for (const int index : order.Order)
            rows.ShownIds.insert(order.Id(index));
    for (size_t index = 0; index < list.ShownMask.size(); ++index)
        if (list.ShownMask[index])
            rows.ShownIds.insert(order.Id(int(index)));
    rows.Shown = list.Shown;
    rows.CountLine = list.CountLine;
    return rows;
}

std::vector<char> FavoriteMask(const TComputerFilter& filter)
{
    std::vector<char> favorites(size_t(filter.Count()), 0);
    for (int row = 0; row < filter.Count(); ++row)
        favorites[size_t(row)] = filter.Record(row)->IsObject() && ComputerStore().IsFavorite(filter.Record(row));
    return favorites;
}

std::vector<int> ShownComputers(TComputerFilter& filter, const TSearchQuery& query, const QList<TFilterChip>& chips,
                                const std::vector<char>* favorites)
{
    std::vector<int> shown = filter.Filter(query, chips);
    // Without a mask favourites are not looked at. With one, a row beyond its end counts as no
    // favourite.
    std::erase_if(shown, [&](int row) {
        return !filter.Record(row)->IsObject() || (favorites && !(size_t(row) < favorites->size() && (*favorites)[size_t(row)]));
    });
    return shown;
}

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
            // A key match returns at once, even if a name matched earlier; the name is decided
            // after the whole list has been searched for the key.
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
    // Two computers with the wanted name give 0 instead of a guess between them.
    return nameCount == 1 ? nameId : 0;
}

int ComputerIdFromText(const JsonValue* computers, const QString& text)
{
    const QString wanted = TrimText(text);
    if (wanted.isEmpty() || !computers)
        return 0;
    for (int i = 0; i < computers->Count(); ++i) {
        const JsonValue& record = computers->At(i);
        if (!record.IsObject())
            continue;
        // The first record matching in any of the three ways wins: for "12", an earlier computer
        // with that "syncro_id" comes before a later one named 12. The two ids must match exactly.
        if (SameTextAscii(JStr(record, u"name"), wanted) || JStr(record, u"syncro_id") == wanted ||
            JStr(record, u"id") == wanted)
            return JInt(record, u"id");
    }
    return 0;
}

}  // namespace pelidor
