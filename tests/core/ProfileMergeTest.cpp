/*
 * Checks the three-way join of profile texts: an earlier common text, this computer's text and the
 * other computer's. Cases are written in a shorthand that Make turns into a profile and Text into
 * the stored form; MergeProfileTexts joins those, and Short turns the result back into shorthand
 * for comparison. Further tests join a full profile with itself and pass texts that are no
 * profile.
 */
#include "core/ProfileMerge.h"

#include "core/Profile.h"
#include "core/ProfileText.h"
#include "support/TestEnv.h"

using namespace pelidor;

namespace {

// Shared by the documents built here, so within a test they differ by path and time, and Short can
// leave the root out.
const QString kRoot = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");

TDocRef Doc(const QString& path, double at = 0)
{
    TDocRef r;
    r.RootId = kRoot;
    r.RelPath = path;
    r.At = at;
    return r;
}

// A profile written in short: parts split by ";", each a kind and its words:
// "fav a b", "recent a@3 b@1" (day numbers), "coll X:Name a b" (id {X}, its items),
// "note a=text", "sort name".
TDocProfile Make(const QString& shorthand)
{
    TDocProfile p;
    for (const QString& piece : shorthand.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A part needs at least one word, because the first is taken as its kind. A kind not
        // listed below adds nothing to the profile.
        const QString part = piece.trimmed();
        QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString kind = words.takeFirst();
        if (kind == QLatin1String("fav")) {
            for (const QString& w : words)
                p.Favorites << Doc(w);
        } else if (kind == QLatin1String("recent")) {
            // The number after "@" is added to 40000, so "a@3" gets the time 40003; without "@" it
            // would be 40000.
            for (const QString& w : words)
                p.Recent << Doc(w.section(QLatin1Char('@'), 0, 0), 40000 + w.section(QLatin1Char('@'), 1).toInt());
        } else if (kind == QLatin1String("coll")) {
            TDocCollection c;
            // The id has to be read before takeFirst removes the word. "X:List a b" gives the id
            // "{X}", the name "List" and the items a and b, so a name cannot contain a blank.
            c.Id = QStringLiteral("{%1}").arg(words.first().section(QLatin1Char(':'), 0, 0));
            c.Name = words.takeFirst().section(QLatin1Char(':'), 1);
            for (const QString& w : words)
                c.Items << Doc(w);
            p.Collections << c;
        } else if (kind == QLatin1String("note")) {
            TDocNote n;
            // Cut from the whole part and not from the words, so a note's text may contain blanks.
            // "note a=1" gives the path "a" and the text "1"; a further "=" stays in the text.
            n.Ref = Doc(part.section(QLatin1Char(' '), 1).section(QLatin1Char('='), 0, 0));
            n.Text = part.section(QLatin1Char('='), 1);
            p.Notes << n;
        } else if (kind == QLatin1String("sort")) {
            p.SortBy = words.join(QLatin1Char(' '));
        }
    }
    return p;
}

QString Text(const QString& shorthand)
{
    // Null stays null and means that no text is known, whereas an empty shorthand becomes the text
    // of an empty profile. The cases with "" on one side rely on this difference.
    return shorthand.isNull() ? QString() : Make(shorthand).ToText();
}

// The profile in the same short form, each kind present once, the sort order when not
// the default.
QString Short(const QString& text)
{
    // Times are dropped here, so for recent documents a case can check the order but not the day
    // numbers.
    TDocProfile p;
    p.FromText(text);
    QStringList parts;
    const auto paths = [](const QList<TDocRef>& refs) {
        QStringList out;
        for (const TDocRef& r : refs)
            out << r.RelPath;
        return out;
    };
    if (!p.Favorites.isEmpty())
        parts << QStringLiteral("fav ") + paths(p.Favorites).join(QLatin1Char(' '));
    if (!p.Recent.isEmpty())
        parts << QStringLiteral("recent ") + paths(p.Recent).join(QLatin1Char(' '));
    for (const TDocCollection& c : p.Collections)
        parts << (QStringList{QStringLiteral("coll"), c.Id.mid(1, c.Id.size() - 2) + QLatin1Char(':') + c.Name} +
                  paths(c.Items))
                     .join(QLatin1Char(' '));
    for (const TDocNote& n : p.Notes)
        parts << QStringLiteral("note ") + n.Ref.RelPath + QLatin1Char('=') + n.Text;
    if (p.SortBy != TDocProfile().SortBy)
        parts << QStringLiteral("sort ") + p.SortBy;
    return parts.join(QStringLiteral("; "));
}

struct MergeCase {
    const char* Name;
    const char* Base;  // nullptr: the earlier text is not known
    const char* Mine;
    const char* Theirs;
    const char* Joined;
};

}  // namespace

TEST(ProfileMergeTest, JoinsBothSidesByIds)
{
    // With an earlier text, something missing on one side counts as removed there; without it,
    // both sides are united. In "recent: this computer's order stays", c of day 3 goes ahead of a
    // of day 1, while b of day 5 stays behind a because this computer had it there.
    const MergeCase cases[] = {
        {"favourites added on both sides", "fav a", "fav a b", "fav a c", "fav a b c"},
        {"a favourite removed there stays removed", "fav a b", "fav a b c", "fav a", "fav a c"},
        {"a favourite removed here stays removed", "fav a b", "fav a", "fav a b d", "fav a d"},
        {"collections added on both sides", "coll S:Shared", "coll S:Shared; coll M:Mine",
         "coll S:Shared; coll O:FromOtherPC", "coll S:Shared; coll M:Mine; coll O:FromOtherPC"},
        {"a collection's items of both sides", "coll X:List a", "coll X:List a b", "coll X:List a c",
         "coll X:List a b c"},
        {"renamed there, an item added here", "coll X:Old a", "coll X:Old a b", "coll X:New a", "coll X:New a b"},
        {"renamed on both sides: this computer's name", "coll X:Old", "coll X:Mine", "coll X:Theirs", "coll X:Mine"},
        {"removed there but changed here: kept", "coll X:List a", "coll X:List a b", "", "coll X:List a b"},
        {"a note changed on both sides and one changed there", "note a=1; note b=1", "note a=here; note b=1",
         "note a=there; note b=there", "note a=here; note b=there"},
        {"recent documents of both, newest first", "recent a@1", "recent b@5 a@1", "recent c@3 a@1",
         "recent b c a"},
        {"recent: this computer's order stays", "recent a@1", "recent a@1 b@5", "recent c@3 a@1", "recent c a b"},
        {"an option changed there", "sort name", "sort name", "sort date", "sort date"},
        {"an option changed on both sides", "sort name", "sort size", "sort date", "sort size"},
        {"unknown earlier text: nothing is removed", nullptr, "fav a; coll X:Mine a", "fav b; coll X:Theirs c",
         "fav a b; coll X:Mine a c"},
        {"unknown earlier text: this computer's options", nullptr, "", "sort date", ""},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Base is tested before the conversion, since nullptr is a case of its own and must reach
        // the merge as a null text.
        const QString base = c.Base ? Text(QString::fromLatin1(c.Base)) : QString();
        const QString joined =
            MergeProfileTexts(base, Text(QString::fromLatin1(c.Mine)), Text(QString::fromLatin1(c.Theirs)));
        EXPECT_EQ(Short(joined).toStdString(), c.Joined);
    }
}

// Every kind of record, joined with itself (with and without the earlier text), comes
// back as it was.
TEST(ProfileMergeTest, AProfileJoinedWithItselfIsUnchanged)
{
    TDocProfile full;
    full.FromText(QString::fromUtf8(test::ReadFileBytes(QStringLiteral(PELIDOR_TEST_FIXTURES "/profile-full.json"))));
    // Written out again before comparing, so the layout of the fixture file does not matter, just
    // that the merge writes the same text as ToText.
    const QString text = full.ToText();
    // Guards the comparisons below: a profile without records would pass them without showing
    // anything.
    ASSERT_FALSE(full.Notes.isEmpty());
    EXPECT_EQ(MergeProfileTexts(text, text, text), text);
    EXPECT_EQ(MergeProfileTexts(QString(), text, text), text);
}

TEST(ProfileMergeTest, ATextThatIsNoProfileIsRefused)
{
    // "[1]" is valid JSON but an array, so text that merely parses is not enough to be taken as a
    // profile.
    EXPECT_THROW(MergeProfileTexts(QString(), Text(QStringLiteral("fav a")), QStringLiteral("[1]")), EProfileText);
    EXPECT_THROW(MergeProfileTexts(QStringLiteral("not json"), Text(QStringLiteral("fav a")), QString()), EProfileText);
}
