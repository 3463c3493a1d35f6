/*
 * Splits a search text into alternative word groups and excluded words in one left-to-right pass,
 * then tests texts against the result by plain substring search. Neither step folds the searched
 * text, so the caller must supply it in the query's form.
 */
#include "core/SearchQuery.h"

#include "core/Basics.h"

namespace pelidor {

namespace {

QString AsciiLowered(const QString& text)
{
    QString result = text;
    // "A" is 65 and "a" is 97, hence the 32; letters outside ASCII keep their case.
    for (QChar& c : result)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return result;
}

bool IsJoiner(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'&';
}

}  // namespace

// For example, dell "win 11"|!old hp gives the groups (dell, win 11) and (hp), with "old"
// excluded.
TSearchQuery ParseSearchQuery(const QString& text, bool fold)
{
    const QString s = fold ? FoldText(text) : AsciiLowered(text);
    TSearchQuery query;
    QStringList group;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (IsJoiner(c)) {
            ++i;
            continue;
        }
        // Closes the current group. Exclusions are not tied to a group: they apply to the whole
        // query.
        if (c == u'|') {
            if (!group.isEmpty())
                query.Includes.append(group);
            group.clear();
            ++i;
            continue;
        }
        bool excluded = false;
        if (c == u'!') {
            excluded = true;
            ++i;
        }
        QString word;
        while (i < n) {
            const QChar d = s[i];
            if (IsJoiner(d) || d == u'|')
                break;
            if (d == u'"') {
                const qsizetype close = s.indexOf(u'"', i + 1);
                // An unclosed quote runs to the end of the text. Quoted parts join their
                // neighbours: ab"c d"e is the single word "abc de".
                const qsizetype end = close < 0 ? n : close;
                word += QStringView(s).mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
                continue;
            }
            word += d;
            ++i;
        }
        // A lone "!" or an empty pair of quotes adds nothing; an empty word would occur in every
        // text.
        if (word.isEmpty())
            continue;
        if (excluded)
            query.Excludes.append(word);
        else
            group.append(word);
    }
    if (!group.isEmpty())
        query.Includes.append(group);
    return query;
}

bool MatchSearchQuery(const QString& text, const TSearchQuery& query)
{
    for (const QString& word : query.Excludes)
        if (text.contains(word))
            return false;
    if (query.Includes.isEmpty())
        return true;
    for (const QStringList& group : query.Includes) {
        bool all = true;
        for (const QString& word : group)
            if (!text.contains(word)) {
                all = false;
                break;
            }
        if (all)
            return true;
    }
    return false;
}

}  // namespace pelidor
