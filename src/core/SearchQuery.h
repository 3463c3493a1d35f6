#pragma once
// The search language of the program's search boxes (the Computers page, the Documents
// page and the document index).
//
// A search text is parsed once into a TSearchQuery: blanks and "&" join words that must
// all occur, "|" separates alternative groups, "!" excludes a word, and double quotes
// keep blanks inside a word. A query is matched against a text folded the same way the
// query was (FoldText, or only the ASCII letters lower-cased); what that text is belongs
// to the caller (a computer record's search text, a file name).

#include <QList>
#include <QString>
#include <QStringList>

namespace pelidor {

struct TSearchQuery {
    QList<QStringList> Includes;  // a text matches when it holds every word of one group
    QStringList Excludes;         // words that must not occur
    bool IsEmpty() const { return Includes.isEmpty() && Excludes.isEmpty(); }
};

// fold: FoldText the text (matched against folded search texts); else only the ASCII
// letters are lower-cased (the caller has folded the text itself).
TSearchQuery ParseSearchQuery(const QString& text, bool fold);
// The text in the same form as the query; an empty query matches every text.
bool MatchSearchQuery(const QString& text, const TSearchQuery& query);

}  // namespace pelidor
