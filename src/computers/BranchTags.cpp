/*
 * Turns branch-tags text into the branches a computer belongs in, and rewrites such text when it
 * is shown, renamed or put in top-down form. Text is split into tags, variables in them are filled
 * with the computer's values, branches with the tag's name are looked up in the tree's index, and
 * the tag's selectors are then tested against the ancestors of those branches. Results are
 * remembered per text and values, so that memo is valid for one state of the tree. Names compare
 * as whole words ignoring ASCII case, while selectors match as parts of ancestor names in the
 * locale's lower case; the two kinds of key must not be mixed.
 */
#include "computers/BranchTags.h"

#include "computers/BranchDb.h"
#include "computers/ComputerFacts.h"
#include "core/Basics.h"
#include "platform/Text.h"

#include <QLocale>

#include <algorithm>

namespace pelidor {

namespace {

// Every walk up the tree stops after this many branches.
constexpr int MaxDepth = 100;

// Placements remembered between changes of the tree; forgotten all at once beyond this.
constexpr qsizetype MaxMemo = 100000;

// The position in this array is the variable's index everywhere: in Plural, in UsedBranchVars and
// in TBranchVarValues as BranchVarValuesOf fills it. Index 0, the customer, has a role of its own
// in placement, so a reordering must reach all of these.
const char16_t* const Canonical[BranchVarCount] = {u"%Customer%", u"%FormFactor%", u"%Manufacturer%", u"%Model%"};
const char16_t* const Plural[BranchVarCount] = {u"%Customers%", u"%FormFactors%", u"%Manufacturers%", u"%Models%"};

QString LocaleLower(const QString& text)
{
    return QLocale().toLower(text);
}


// Key for FNamePositions. It folds a-z only, in step with SameTextAsciiCase, so lookups do not
// depend on the user's locale.
QString NameKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        c = QChar(AsciiUpperChar(c.unicode()));
    return key;
}

// Tags keep their written form, trimmed; pieces without a name, such as ":Berlin" or the gap in
// "A;;B", drop out.
QString JoinRaw(const QString& text, const QString& separator)
{
    QStringList raws;
    for (const TBranchTag& tag : ParseBranchTags(text))
        raws.append(tag.Raw);
    return raws.join(separator);
}

// The tag's name and selectors filled and trimmed; false when one lacks a value or
// ends up empty.
bool FillParts(const QStringList& parts, const TBranchVarValues& values, QStringList& filled)
{
    // On false the list may hold the parts filled so far, so a caller must not use it then.
    filled.clear();
    for (const QString& part : parts) {
        bool all = true;
        const QString text = TrimText(FillBranchVars(part, values, all));
        if (!all || text.isEmpty())
            return false;
        filled.append(LocaleLower(text));
    }
    return true;
}

}  // namespace

// Letters outside a-z must be equal as they stand: "LAB" equals "lab", but "Ä" does not equal "ä".
bool SameTextAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpperChar(a[i].unicode()) != AsciiUpperChar(b[i].unicode()))
            return false;
    return true;
}

// ---- text ------------------------------------------------------------------------

QList<TBranchTag> ParseBranchTags(const QString& text)
{
    // Both written forms end in the same shape. "Sales:Berlin:Germany" gives the name Sales with
    // selectors Berlin, Germany; "Germany > Berlin > Sales" gives the same name with selectors
    // Germany, Berlin. The order of selectors counts for the top-down form alone.
    QList<TBranchTag> tags;
    QString piece;
    const auto take = [&tags](const QString& part) {
        TBranchTag tag;
        tag.Raw = TrimText(part);
        // One ">" makes the whole piece top-down, and a colon in it is then plain text: "A:B > C"
        // has the selector "A:B".
        tag.TopDown = part.contains(u'>');
        tag.FromTop = tag.Raw.startsWith(u'>');
        if (tag.TopDown) {
            for (const QStringView p : QStringView(part).split(u'>')) {
                const QString item = TrimText(p);
                if (item.isEmpty())
                    continue;
                // A star is a marker just once, as the first item and without a leading ">". In "*
                // > * > Lab" the second star is an ordinary selector, and in "> *" it is the name.
                if (item == u"*" && tag.Name.isEmpty() && tag.Selectors.isEmpty() && !tag.FromTop && !tag.AnyWhere) {
                    tag.AnyWhere = true;
                    continue;
                }
                // The last item is the name, so each new item pushes the previous one to the
                // selectors. "A > B > C" goes from name A, to [A] and B, to [A, B] and C.
                if (!tag.Name.isEmpty())
                    tag.Selectors.append(tag.Name);
                tag.Name = item;
            }
        } else {
            const QList<QStringView> parts = QStringView(part).split(u':');
            tag.Name = TrimText(parts[0]);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const QString item = TrimText(parts[i]);
                if (!item.isEmpty())
                    tag.Selectors.append(item);
            }
        }
        if (!tag.Name.isEmpty())
            tags.append(tag);
    };
    qsizetype start = 0;
    // Running up to i == size takes the last piece without a closing separator. The empty piece
    // between "\r" and "\n" has no name and is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == u';' || text[i] == u'\r' || text[i] == u'\n') {
            take(text.mid(start, i - start));
            start = i + 1;
        }
    return tags;
}

// Builds the text from the parsed parts, not from Raw, so edits to the name or selectors show and
// spacing becomes uniform: ">A>B" comes back as "> A > B".
QString BranchTagText(const TBranchTag& tag)
{
    QString text;
    if (tag.TopDown) {
        if (tag.FromTop)
            text = QStringLiteral("> ");
        else if (tag.AnyWhere)
            text = QStringLiteral("* > ");
        for (const QString& selector : tag.Selectors)
            text += selector + QStringLiteral(" > ");
        return text + tag.Name;
    }
    text = tag.Name;
    for (const QString& selector : tag.Selectors)
        text += QLatin1Char(':') + selector;
    return text;
}

QString BranchTagsToLine(const QString& text)
{
    return JoinRaw(text, QStringLiteral("; "));
}

QString BranchTagsToLines(const QString& text)
{
    return JoinRaw(text, QStringLiteral("\r\n"));
}

bool ValidBranchName(const QString& name, QString& message)
{
    // The refused characters are those ParseBranchTags splits at, and "[%" is what
    // NormalizeBranchVars takes for the start of a variable. An empty message means the name is
    // valid.
    message.clear();
    if (TrimText(name).isEmpty())
        message = QStringLiteral("Type a branch name first.");
    else if (name.contains(u';') || name.contains(u':') || name.contains(u'>'))
        message = QStringLiteral("A branch name cannot contain ; : or > because those separate branch tags.");
    else if (name.contains(u"[%"))
        message = QStringLiteral("A branch name cannot contain [% because that starts [%Customer%].");
    return message.isEmpty();
}

TBranchVarValues BranchVarValuesOf(const JsonValue* record)
{
    return {TrimText(JStr(record, u"customer")), TrimText(ComputerKind(record)),
            TrimText(JStr(record, u"manufacturer")), TrimText(JStr(record, u"model"))};
}

QString NormalizeBranchVars(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    QString s = text;
    // Brackets go first so that the later steps meet one form: "[%customers%]" becomes
    // "%customers%" and then "%Customer%".
    s.replace(QStringLiteral("[%"), QStringLiteral("%"));
    s.replace(QStringLiteral("%]"), QStringLiteral("%"));
    for (const char16_t* form : {u"%ComputerTypes%", u"%ComputerType%", u"%Form Factor%"})
        s.replace(QString::fromUtf16(form), QString::fromUtf16(Canonical[1]), Qt::CaseInsensitive);
    for (int i = 0; i < BranchVarCount; ++i) {
        const QString canonical = QString::fromUtf16(Canonical[i]);
        s.replace(QString::fromUtf16(Plural[i]), canonical, Qt::CaseInsensitive);
        // Replacing a form by itself is not idle: the search ignores case, so "%MODEL%" becomes
        // "%Model%". The later searches and fills are case-sensitive and rely on this.
        s.replace(canonical, canonical, Qt::CaseInsensitive);
    }
    return s;
}

QList<int> UsedBranchVars(const QString& text)
{
    QList<int> used;
    const QString s = NormalizeBranchVars(text);
    if (!s.contains(u'%'))
        return used;
    for (int i = 0; i < BranchVarCount; ++i)
        if (s.contains(QStringView(Canonical[i])))
            used.append(i);
    return used;
}

bool HasBranchVars(const QString& text)
{
    return !UsedBranchVars(text).isEmpty();
}

QString FillBranchVar(const QString& text, int index, const QString& value)
{
    QString s = NormalizeBranchVars(text);
    // An index out of range fills nothing, but the text still comes back normalized.
    if (index >= 0 && index < BranchVarCount)
        s.replace(QString::fromUtf16(Canonical[index]), TrimText(value));
    return s;
}

QString FillBranchVars(const QString& text, const TBranchVarValues& values, bool& allFilled)
{
    allFilled = true;
    QString s = NormalizeBranchVars(text);
    if (!s.contains(u'%'))
        return s;
    // The list of variables is taken before the first fill, so a value that happens to contain a
    // variable the text did not use is not filled in turn. An empty value still removes its
    // variable and clears allFilled.
    for (const int i : UsedBranchVars(s)) {
        const QString value = TrimText(values[size_t(i)]);
        if (value.isEmpty())
            allFilled = false;
        s.replace(QString::fromUtf16(Canonical[i]), value);
    }
    return s;
}

bool TagsUseName(const QString& text, const QString& name)
{
    // Compares with the stored text, variables unfilled, and whole names: "Berlin" is not found in
    // "Berlin North".
    const QString wanted = TrimText(name);
    for (const TBranchTag& tag : ParseBranchTags(text)) {
        if (SameTextAsciiCase(tag.Name, wanted))
            return true;
        for (const QString& selector : tag.Selectors)
            if (SameTextAsciiCase(selector, wanted))
                return true;
    }
    return false;
}

QString RenameInTags(const QString& text, const QString& oldName, const QString& newName)
{
    const QString from = TrimText(oldName);
    const QString to = TrimText(newName);
    // All tags are written anew, not just those renamed, and line breaks become "; ". Renaming
    // berlin to Hamburg turns "Lab:Berlin" and "Stock" on two lines into "Lab:Hamburg; Stock".
    QStringList shapes;
    for (TBranchTag tag : ParseBranchTags(text)) {
        if (SameTextAsciiCase(TrimText(tag.Name), from))
            tag.Name = to;
        for (QString& selector : tag.Selectors)
            if (SameTextAsciiCase(TrimText(selector), from))
                selector = to;
        shapes.append(BranchTagText(tag));
    }
    return shapes.join(QStringLiteral("; "));
}

// ---- placement in the tree -------------------------------------------------------------

// Selectors are filled, trimmed and lower-cased by the caller.
bool TBranchTree::MatchesPathAt(int position, const QStringList& selectors, bool fromTop) const
{
    // Ancestors are gathered from the parent upward, then read backwards so that selectors are met
    // from the top down. The limit keeps the array in bounds and ends the walk even if parents
    // form a ring.
    int ancestors[MaxDepth];
    int count = 0;
    for (int p = ParentPosition(position); p >= 0 && count < MaxDepth; p = ParentPosition(p))
        ancestors[count++] = p;
    // ancestors[count - 1] is the top-most.
    int next = count - 1;
    qsizetype selector = 0;
    if (fromTop) {
        // A leading ">" without selectors means the branch itself must be at the top level: ">
        // Sales" does not match a Sales under Berlin.
        if (selectors.isEmpty())
            return count == 0;
        if (count == 0 || !FLowerNames[size_t(ancestors[next])].contains(selectors[0]))
            return false;
        selector = 1;
        --next;
    }
    // Each ancestor serves at most one selector, and ancestors between matches are skipped. Under
    // A > B > C the selectors a, c match, while c, a do not. Taking the earliest match is enough,
    // as it leaves the most ancestors for the rest.
    for (; next >= 0 && selector < selectors.size(); --next)
        if (FLowerNames[size_t(ancestors[next])].contains(selectors[selector]))
            ++selector;
    return selector == selectors.size();
}

// The text is lower-cased by the caller.
bool TBranchTree::AncestorContainsAt(int position, const QString& text) const
{
    // An empty text asks for nothing and so passes, unlike in HasAncestorNamedAt, where an empty
    // name matches no ancestor.
    const QString wanted = TrimText(text);
    if (wanted.isEmpty())
        return true;
    int steps = 0;
    for (int p = ParentPosition(position); p >= 0 && steps < MaxDepth; p = ParentPosition(p), ++steps)
        if (FLowerNames[size_t(p)].contains(wanted))
            return true;
    return false;
}

bool TBranchTree::HasAncestorNamedAt(int position, const QString& text) const
{
    // Whole names here, not parts of them, so the customer "North" does not match an ancestor
    // "Northwest".
    const QString wanted = TrimText(text);
    if (wanted.isEmpty())
        return false;
    int steps = 0;
    for (int p = ParentPosition(position); p >= 0 && steps < MaxDepth; p = ParentPosition(p), ++steps)
        if (SameTextAsciiCase(TrimText(FBranches[size_t(p)].Name), wanted))
            return true;
    return false;
}

QList<qint32> TBranchTree::Placements(const QString& ATags, const TBranchVarValues& AValues) const
{
    QList<qint32> result;
    if (TrimText(ATags).isEmpty())
        return result;
    const QString customer = TrimText(AValues[0]);
    QStringList selectors;
    for (const TBranchTag& tag : ParseBranchTags(ATags)) {
        bool all = true;
        const QString name = TrimText(FillBranchVars(tag.Name, AValues, all));
        // A tag whose name needs a value this computer lacks places it nowhere; the other tags
        // still count.
        if (!all || name.isEmpty())
            continue;
        const QList<int> candidates = FNamePositions.value(NameKey(name));
        QList<int> found;
        const bool selectorsFilled = FillParts(tag.Selectors, AValues, selectors);
        if (tag.TopDown) {
            if (selectorsFilled)
                for (const int p : candidates)
                    if (MatchesPathAt(p, selectors, tag.FromTop))
                        found.append(p);
            // When the path finds nothing, the whole tag is tried as one name, so a branch that is
            // itself called "R > D" can be reached.
            if (found.isEmpty())
                found = FNamePositions.value(NameKey(tag.Raw));
        } else if (selectorsFilled) {
            // In the colon form order does not matter, and one ancestor may satisfy several
            // selectors.
            for (const int p : candidates) {
                bool every = true;
                for (const QString& selector : selectors)
                    if (!AncestorContainsAt(p, selector)) {
                        every = false;
                        break;
                    }
                if (every)
                    found.append(p);
            }
        }
        // With a Lab under both North and South, a computer of customer North is placed by "Lab"
        // in the first alone. "* > Lab" keeps both, and a leading ">" is already exact. If no
        // found branch lies under the customer, all stay.
        if (!tag.FromTop && !tag.AnyWhere && found.size() > 1 && !customer.isEmpty()) {
            QList<int> narrowed;
            for (const int p : found)
                if (HasAncestorNamedAt(p, customer))
                    narrowed.append(p);
            if (!narrowed.isEmpty())
                found = narrowed;
        }
        for (const int p : found) {
            const qint32 id = FBranches[size_t(p)].Id;
            if (!result.contains(id))
                result.append(id);
        }
    }
    return result;
}

QList<qint32> TPlacementMemo::Placements(const TBranchTree& tree, const QString& tags, const TBranchVarValues& values)
{
    auto entry = FEntries.find(tags);
    if (entry == FEntries.end()) {
        // Clearing happens before the insert, because it would leave an iterator into the table
        // invalid. The size counts remembered results, not texts.
        if (FSize >= MaxMemo)
            Clear();
        entry = FEntries.insert(tags, TEntry{UsedBranchVars(tags), {}});
    }
    // The customer narrows every tag; the other values matter only where they are used.
    QString key = values[0];
    // The customer already starts the key, hence i > 0. The separator keeps values apart, so "AB"
    // with "C" and "A" with "BC" get different keys.
    for (const int i : entry->UsedVars)
        if (i > 0)
            key += QChar(0x1F) + values[size_t(i)];
    const auto known = entry->Results.constFind(key);
    if (known != entry->Results.cend())
        return known.value();
    const QList<qint32> result = tree.Placements(tags, values);
    entry->Results.insert(key, result);
    ++FSize;
    return result;
}

void TPlacementMemo::Clear()
{
    FEntries.clear();
    FSize = 0;
}

QList<qint32> TBranchDb::Placements(const QString& ATags, const TBranchVarValues& AValues)
{
    EnsureLoaded();
    return FPlacementMemo.Placements(Index(), ATags, AValues);
}

QString TBranchDb::AsTopDown(const QString& ATag, const TBranchVarValues& AValues)
{
    // The colon form does not tell the order of its selectors, so it is read from the tree: where
    // Sales lies in Berlin under Germany, "Sales:Berlin:Germany" becomes "Germany > Berlin >
    // Sales".
    const QList<TBranchTag> tags = ParseBranchTags(ATag);
    if (tags.size() != 1)
        return ATag;
    const TBranchTag& tag = tags[0];
    if (tag.TopDown || tag.Selectors.isEmpty())
        return BranchTagText(tag);
    const QList<qint32> placed = Placements(ATag, AValues);
    const TBranchTree& tree = Index();
    // The first branch found stands for all when the selectors are ranked; the comparison at the
    // end catches a tag for which that does not hold.
    const int position = placed.isEmpty() ? -1 : tree.PositionOf(placed[0]);
    if (position < 0)
        return ATag;

    struct TRanked {
        QString Selector;
        int Depth;
    };
    std::vector<TRanked> ranked;
    for (const QString& selector : tag.Selectors) {
        bool all = true;
        const QString wanted = LocaleLower(TrimText(FillBranchVars(selector, AValues, all)));
        // Depth 1 is the parent, counting upward to the nearest ancestor that contains the
        // selector; 0 means none does.
        int depth = 0;
        if (!wanted.isEmpty()) {
            int step = 1;
            for (int p = tree.ParentPosition(position); p >= 0 && step <= MaxDepth; p = tree.ParentPosition(p), ++step)
                if (tree.LowerName(p).contains(wanted)) {
                    depth = step;
                    break;
                }
        }
        ranked.push_back({selector, depth});
    }
    // Deepest (top-most) first, written order among equals, unplaced selectors last.
    std::stable_sort(ranked.begin(), ranked.end(), [](const TRanked& a, const TRanked& b) {
        const int x = a.Depth == 0 ? -1 : a.Depth;
        const int y = b.Depth == 0 ? -1 : b.Depth;
        return x > y;
    });
    TBranchTag candidate;
    candidate.TopDown = true;
    candidate.Name = tag.Name;
    for (const TRanked& r : ranked)
        candidate.Selectors.append(r.Selector);
    const QString text = BranchTagText(candidate);
    // The new text is placed like any other and kept if it gives the same ids. It can differ:
    // "Sales:Ber:lin" matches one ancestor Berlin twice, which the top-down form does not allow.
    // Placements gives each id once, so equal sizes and containment prove the sets equal.
    const QList<qint32> again = Placements(text, AValues);
    if (again.size() != placed.size())
        return ATag;
    for (const qint32 id : placed)
        if (!again.contains(id))
            return ATag;
    return text;
}

int TBranchDb::CountTagsUsing(const QString& AName)
{
    EnsureLoaded();
    // A key counts once, however many of its tags use the name.
    int count = 0;
    for (auto it = FTags.cbegin(); it != FTags.cend(); ++it)
        if (TagsUseName(it.value(), AName))
            ++count;
    return count;
}

void TBranchDb::RenameTagsEverywhere(const QString& AOld, const QString& ANew)
{
    EnsureLoaded();
    // The keys are copied first because entries are changed and removed in the loop. Texts that do
    // not use the name are left as written. The placement memo needs no clearing, since it is
    // keyed by the text itself.
    const QStringList keys = FTags.keys();
    for (const QString& key : keys) {
        const QString text = FTags.value(key);
        if (!TagsUseName(text, AOld))
            continue;
        // A text renamed to nothing is removed: no entry is ever empty.
        const QString renamed = TrimText(RenameInTags(text, AOld, ANew));
        if (renamed.isEmpty())
            FTags.remove(key);
        else
            FTags.insert(key, renamed);
    }
    Save();
}

}  // namespace pelidor
