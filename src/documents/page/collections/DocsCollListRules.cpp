/*
 * Orders, captions, moves and folds collections from the values passed in. The records form a tree
 * only through ParentId, so the functions search the flat list by id and hand back indexes into
 * it, which hold only until the list changes. CollDropSpotOf and MoveCollectionIn fit together:
 * the sibling and the after flag found for the pointer are the target and flag the move takes.
 * FoldKeyOf carries something from call to call, the pending character that its caller keeps.
 */
#include "documents/page/collections/DocsCollListRules.h"

#include "platform/Text.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace pelidor {

namespace {

bool SameId(const QString& a, const QString& b)
{
    return SameTextAscii(a, b);
}

qint32 IndexOfId(const QList<TDocCollection>& colls, const QString& id)
{
    for (qint32 i = 0; i < colls.size(); ++i)
        if (SameId(colls[i].Id, id))
            return i;
    return -1;
}

}  // namespace

void CollectionOrderOf(const QList<TDocCollection>& colls, QList<qint32>& order, QList<qint32>& depths)
{
    order.clear();
    depths.clear();
    // Children by lower-case parent id, in list order; the top level under "".
    QHash<QString, QList<qint32>> children;
    children.reserve(colls.size());
    for (qint32 i = 0; i < colls.size(); ++i)
        children[AsciiLower(colls[i].ParentId)].append(i);
    std::vector<bool> placed(size_t(colls.size()), false);
    // Depth first without recursion: a stack of (children still to visit, next position, depth).
    struct TLevel {
        QList<qint32> Kids;
        qsizetype Next = 0;
        int Depth = 0;
    };
    auto collect = [&](const QString& parentId) {
        QList<qint32> kids;
        const auto found = children.constFind(AsciiLower(parentId));
        if (found != children.constEnd())
            for (qint32 i : *found)
                if (!placed[size_t(i)])
                    kids << i;
        return kids;
    };
    std::vector<TLevel> stack;
    stack.push_back({collect(QString()), 0, 0});
    while (!stack.empty()) {
        TLevel& level = stack.back();
        if (level.Next >= level.Kids.size()) {
            stack.pop_back();
            continue;
        }
        const qint32 i = level.Kids[level.Next++];
        if (placed[size_t(i)])
            continue;  // reached meanwhile below an earlier sibling (ids that repeat)
        placed[size_t(i)] = true;
        order << i;
        depths << level.Depth;
        // Taken before push_back, which may move the stack's levels and leave the reference level
        // dangling.
        const int below = level.Depth + 1;
        // Children of a collection at depth 20 would stand at 21, so they are left for the loop at
        // the end. An empty id is not followed, because the empty key holds the top level.
        if (below <= kMostCollDepth && !colls[i].Id.isEmpty())
            stack.push_back({collect(colls[i].Id), 0, below});
    }
    for (qint32 i = 0; i < colls.size(); ++i) {
        if (!placed[size_t(i)]) {
            order << i;
            depths << 0;
        }
    }
}

bool HasSubCollectionsIn(const QList<TDocCollection>& colls, qint32 index)
{
    // An empty id would match the empty ParentId of the top collections and make them look like
    // children.
    if (index < 0 || index >= colls.size() || colls[index].Id.isEmpty())
        return false;
    const QString& id = colls[index].Id;
    return std::any_of(colls.begin(), colls.end(), [&](const TDocCollection& c) { return SameId(c.ParentId, id); });
}

QList<qint32> SiblingsOf(const QList<TDocCollection>& colls, qint32 index)
{
    QList<qint32> result;
    if (index < 0 || index >= colls.size())
        return result;
    const QString& parent = colls[index].ParentId;
    for (qint32 i = 0; i < colls.size(); ++i)
        if (SameId(colls[i].ParentId, parent))
            result << i;
    return result;
}

QList<qint32> AncestorsOf(const QList<TDocCollection>& colls, qint32 index)
{
    QList<qint32> result;
    if (index < 0 || index >= colls.size())
        return result;
    QString id = colls[index].ParentId;
    // The step bound is what ends a cycle of parents: with A below B and B below A the walk stops
    // after 20 entries that repeat both.
    for (int step = 0; step < kMostCollDepth && !id.isEmpty(); ++step) {
        const qint32 at = IndexOfId(colls, id);
        if (at < 0)
            break;
        result << at;
        id = colls[at].ParentId;
    }
    return result;
}

QString CollLineText(const TDocProfile& profile, qint32 index, bool folded)
{
    if (index < 0 || index >= profile.Collections.size())
        return {};
    const TDocCollection& c = profile.Collections[index];
    const qsizetype items = c.Items.size();
    QString line = items == 1 ? QStringLiteral("1 item") : QString::number(items) + QStringLiteral(" items");
    if (folded) {
        // The tree counts the collection itself, hence the 1 taken off: a tree of 4 reads as 3
        // collections inside.
        const qsizetype inside = profile.CollectionTree(c.Id).size() - 1;
        line += inside == 1 ? QStringLiteral(", 1 collection inside")
                            : QStringLiteral(", ") + QString::number(inside) + QStringLiteral(" collections inside");
    }
    if (!c.Owner.isEmpty()) {
        line += QStringLiteral(", shared by ") + c.Owner +
                (c.CanEdit ? QStringLiteral(", can edit") : QStringLiteral(", read only"));
    } else if (c.Shared) {
        line += c.ShareEdit ? QStringLiteral(", shared with everybody, can edit")
                            : QStringLiteral(", shared with everybody, read only");
    } else {
        const qint32 top = profile.CollectionIndex(profile.SharedTopOf(c.Id));
        if (top >= 0)
            line += QStringLiteral(", shared with ") + profile.Collections[top].Name;
    }
    return line;
}

int AutoTileSwatch(const QString& name)
{
    quint32 h = 0;
    for (const QChar ch : name) {
        quint32 c = ch.unicode();
        if (c >= 'a' && c <= 'z')
            c -= 32;
        // The mask keeps h to 24 bits, so h * 31 + c stays below 2^32 and does not wrap. For "Ab"
        // the steps are 65, then 65 * 31 + 66 = 2081, which gives swatch 1; an empty name gives 0.
        h = (h * 31 + c) & 0xFFFFFF;
    }
    return int(h % 10);
}

QString TileInitials(const QString& name)
{
    static const QRegularExpression gaps(QStringLiteral("[ _-]"));
    // Runs of separators leave no empty pieces, so at(0) below has a character to read; "phone -
    // help_desk" gives PHD.
    const QStringList pieces = name.trimmed().split(gaps, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return {};
    if (pieces.size() == 1)
        return pieces[0].left(3).toUpper();
    QString result;
    for (const QString& each : pieces) {
        if (result.size() >= 3)
            break;
        result += each.at(0).toUpper();
    }
    return result;
}

QString CollapsedText(const QSet<QString>& collapsed)
{
    QStringList ids(collapsed.begin(), collapsed.end());
    ids.sort();
    return ids.join(QLatin1Char(','));
}

bool MoveCollectionIn(QList<TDocCollection>& colls, qint32 from, qint32 target, bool after)
{
    if (from < 0 || from >= colls.size() || target < 0 || target >= colls.size() || from == target)
        return false;
    const QString targetId = colls[target].Id;
    const TDocCollection moving = colls.takeAt(from);
    // Taking out a record in front of the target shifts the target down by one. With A, B, C, D,
    // moving B (1) after D (3) finds D at 2 and inserts at 3, giving A, C, D, B.
    qint32 at = target > from ? target - 1 : target;
    // The target found again by its id (the same record when ids repeat).
    if (!SameId(colls[at].Id, targetId))
        at = std::max(0, IndexOfId(colls, targetId));
    colls.insert(after ? at + 1 : at, moving);
    return true;
}

qint32 CollDropSpotOf(const QList<TDocCollection>& colls, qint32 dragged, const QList<TCollDropRow>& rows, double y,
                      bool& after, double& atY)
{
    after = false;
    atY = 0;
    if (dragged < 0 || dragged >= colls.size())
        return -1;
    const QString& parent = colls[dragged].ParentId;
    qint32 result = -1;
    for (const TCollDropRow& row : rows) {
        // Rows with another parent are passed over, the dragged row itself is not, so the result
        // can be dragged; MoveCollectionIn then refuses the move.
        if (row.Coll < 0 || row.Coll >= colls.size() || !SameId(colls[row.Coll].ParentId, parent))
            continue;
        // Rows must come from top to bottom. With siblings at 0 to 40 and 40 to 80, y = 50 is past
        // the first middle (20) but not the second (60): before the second, line at 40; y = 70
        // lands after it, line at 80.
        if (y < (row.Top + row.Bottom) / 2) {
            after = false;
            atY = row.Top;
            return row.Coll;
        }
        result = row.Coll;
        after = true;
        atY = row.Bottom;
    }
    return result;
}

bool OnFoldMark(double x, int depth)
{
    // Depth 1 puts the mark at 18, so x from 16 to 36 counts.
    const double left = 16.0 * depth + 2;
    return x >= left - 2 && x <= left + 16 + 2;
}

TFoldKey FoldKeyOf(const TFoldKeyInput& in, QChar& pending)
{
    if (!pending.isNull()) {
        const QChar was = pending;
        // Cleared by whatever event comes next, so an old character cannot swallow a later one;
        // only an event without a key code and with the same text is swallowed.
        pending = QChar();
        if (in.Key == 0 && in.Text == QString(was))
            return TFoldKey::Swallow;
    }
    if (in.Modifiers & (Qt::AltModifier | Qt::ControlModifier))
        return TFoldKey::None;
    const bool keypad = in.Modifiers.testFlag(Qt::KeypadModifier) &&
                        (in.Key == Qt::Key_Plus || in.Key == Qt::Key_Minus);
    const bool typed = in.Text == QLatin1String("+") || in.Text == QLatin1String("-");
    if (!keypad && !typed)
        return TFoldKey::None;
    if (!in.OverList || in.EditWantsKeys)
        return TFoldKey::None;
    const bool fold = keypad ? in.Key == Qt::Key_Minus : in.Text == QLatin1String("-");
    // Set only when the key acts, so that its character, arriving as an event of its own, does not
    // fold or open a second time.
    if (keypad)
        pending = fold ? QLatin1Char('-') : QLatin1Char('+');
    return fold ? TFoldKey::Fold : TFoldKey::Unfold;
}

}  // namespace pelidor
