#pragma once
// Tag guessing: what a branch tag that places a computer nowhere was meant to say.
// TBranchDb::GuessTag (BranchDb.h) takes the words of the tag, recognises branch names,
// the computer's customer and placement variables among them, tries each word as the
// branch name, corrects words close to an existing branch name, and, when exactly one
// word is new, proposes to make that branch under the branch the other words point to.

#include <QString>
#include <QtGlobal>

namespace pelidor {

struct TTagGuess {
    QString Tag;         // the proposed tag, top down where possible; empty: no guess
    QString NewName;     // a branch to make for the tag to place the computer; empty: none
    qint32 NewParent = 0;  // its parent: a branch id, or 0 for the top level
    QString Spelling;    // the corrections made: "word is name", joined with ", "
};

// The Levenshtein distance of the two texts after lower-casing in the user's locale.
int EditDistance(const QString& a, const QString& b);

}  // namespace pelidor
