/*
 * Turns the text of a branch tag into a proposed tag by trial. The text is cut once into distinct
 * words, and candidate tags built from them are judged by how many branches the database would
 * place the computer in. GuessTag goes through three stages and stops at the first that gives a
 * tag: the words as they stand, the words with near misses corrected, and one unknown word taken
 * as a branch to make. TGuessWords serves a single guess and answers which words are known, so the
 * later stages touch only the unknown ones.
 */
#include "computers/TagGuess.h"

#include "computers/BranchDb.h"
#include "computers/BranchTags.h"
#include "platform/Text.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace pelidor {

namespace {

// The position is the variable's index: VariableOf returns it and AddWord spells the variable from
// it.
const char16_t* const VariableNames[BranchVarCount] = {u"Customer", u"FormFactor", u"Manufacturer", u"Model"};

QString LocaleLower(const QString& text)
{
    return QLocale().toLower(text);
}

// The words of one guess and the tests on them.
class TGuessWords {
public:
    TGuessWords(TBranchDb& db, const TBranchVarValues& values)
        : FDb(db), FCustomer(TrimText(values[0]))
    {
        // Lower-cased once here, because InBranchName goes through all the names for each word it
        // tests.
        for (const QString& name : FDb.BranchNames())
            FLowerNames.append(LocaleLower(name));
    }

    bool IsCustomerWord(const QString& word) const
    {
        // Without the test for an empty customer, a blank word would count as the customer's name.
        return !FCustomer.isEmpty() && SameTextAsciiCase(TrimText(word), FCustomer);
    }

    // The index of the variable the word names, or -1.
    int VariableOf(const QString& word) const
    {
        // The comparison is with the form %Model%, without the square brackets that AddWord puts
        // around it.
        const QString normal = NormalizeBranchVars(TrimText(word));
        for (int i = 0; i < BranchVarCount; ++i)
            if (SameTextAsciiCase(normal, QString(QLatin1Char('%') + QString::fromUtf16(VariableNames[i]) + QLatin1Char('%'))))
                return i;
        return -1;
    }

    bool IsKnownWord(const QString& word) const
    {
        return VariableOf(word) >= 0 || FDb.NameCount(word) > 0 || IsCustomerWord(word);
    }

    // A part of a name is enough: "off" is found in "Head Office", so it is neither corrected nor
    // proposed as a new branch.
    bool InBranchName(const QString& word) const
    {
        const QString lower = LocaleLower(word);
        for (const QString& name : FLowerNames)
            if (name.contains(lower))
                return true;
        return false;
    }

    bool IsNewWord(const QString& word) const { return !IsKnownWord(word) && !InBranchName(word); }

    void AddWord(const QString& text)
    {
        QString word = TrimText(text);
        if (word.isEmpty())
            return;
        // The customer's own name becomes the variable, so the name and [%Customer%] in one tag
        // end up as one word.
        if (IsCustomerWord(word)) {
            word = QStringLiteral("[%Customer%]");
        } else {
            const int variable = VariableOf(word);
            if (variable >= 0)
                word = QStringLiteral("[%") + QString::fromUtf16(VariableNames[variable]) + QStringLiteral("%]");
        }
        // The first spelling stays; a later word that differs only in ASCII case is dropped.
        for (const QString& taken : Words)
            if (SameTextAsciiCase(taken, word))
                return;
        Words.append(word);
    }

    // The words of a tag text, branch names and variables recognised.
    void Build(const QString& tag)
    {
        QString s = tag;
        s.replace(u'>', u':');
        // Blanks around a variable cut it off from text it touches: "Sales[%Model%]" becomes the
        // pieces "Sales" and "[%Model%]".
        s.replace(QStringLiteral("[%"), QStringLiteral(" [%"));
        s.replace(QStringLiteral("%]"), QStringLiteral("%] "));
        for (const QString& part : s.split(u':')) {
            const QString trimmed = TrimText(part);
            if (trimmed.isEmpty())
                continue;
            // The whole part is tried first with its inner blanks as typed, since the pieces below
            // are joined again with single spaces.
            if (IsKnownWord(trimmed)) {
                AddWord(trimmed);
                continue;
            }
            QStringList pieces;
            for (const QString& piece : part.split(u' ')) {
                for (const QString& p : piece.split(u'\t'))
                    if (!p.isEmpty())
                        pieces.append(p);
            }
            QString pending;
            qsizetype i = 0;
            while (i < pieces.size()) {
                qsizetype run = 0;
                // The longest run starting at i wins. With a branch "Head Office", the pieces
                // "new", "Head", "Office" give the words "new" and "Head Office", even if "Head"
                // is a branch too.
                for (qsizetype last = pieces.size() - 1; last >= i; --last)
                    if (IsKnownWord(pieces.mid(i, last - i + 1).join(u' '))) {
                        run = last - i + 1;
                        break;
                    }
                if (run > 0) {
                    // The unknown pieces collected so far go in before the known run, which keeps
                    // the words in text order. AddWord ignores an empty text.
                    AddWord(pending);
                    pending.clear();
                    AddWord(pieces.mid(i, run).join(u' '));
                    i += run;
                } else {
                    if (!pending.isEmpty())
                        pending += QLatin1Char(' ');
                    pending += pieces[i];
                    ++i;
                }
            }
            AddWord(pending);
        }
    }

    QStringList Words;

private:
    TBranchDb& FDb;
    const QString FCustomer;
    QStringList FLowerNames;
};

// Each word as the branch name, the others from the last to the first as its selectors.
QString OldFormTag(const QStringList& words, qsizetype nameIndex)
{
    // The words A, B, C with nameIndex 1 give "B:C:A".
    QString tag = words[nameIndex];
    for (qsizetype i = words.size() - 1; i >= 0; --i)
        if (i != nameIndex)
            tag += QLatin1Char(':') + words[i];
    return tag;
}

// The old-form tag of the words that places the computer in the fewest branches (at
// least one); empty when none places it anywhere.
QString BestTag(TBranchDb& db, const QStringList& words, const TBranchVarValues& values, int& count)
{
    QString best;
    count = 0;
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const QString tag = OldFormTag(words, i);
        const int placed = int(db.Placements(tag, values).size());
        // Only a strictly smaller count replaces the best, so on a tie the word nearer the end of
        // the tag stays the branch name.
        if (placed > 0 && (best.isEmpty() || placed < count)) {
            best = tag;
            count = placed;
        }
    }
    return best;
}

}  // namespace

// Works with one row of the distance table: after round i, row[j] is the distance between the
// first i units of x and the first j of y. "Ofice" and "Office" are 1 apart.
int EditDistance(const QString& a, const QString& b)
{
    const QString x = LocaleLower(a);
    const QString y = LocaleLower(b);
    std::vector<int> row(size_t(y.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        // Holds the upper left neighbour, which the loop has already overwritten in the row when
        // the next cell needs it.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[size_t(j)];
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[size_t(y.size())];
}

TTagGuess TBranchDb::GuessTag(const QString& ATag, const TBranchVarValues& AValues)
{
    // Has to come before TGuessWords, whose constructor reads the branch names.
    EnsureLoaded();
    TTagGuess guess;
    TGuessWords words(*this, AValues);
    words.Build(ATag);
    if (words.Words.isEmpty())
        return guess;

    int count = 0;
    guess.Tag = AsTopDown(BestTag(*this, words.Words, AValues, count), AValues);
    if (!guess.Tag.isEmpty())
        return guess;

    // Words close to a branch name.
    const QStringList names = BranchNames();
    QStringList corrected = words.Words;
    QStringList spelling;
    for (qsizetype i = 0; i < corrected.size(); ++i) {
        const QString& word = words.Words[i];
        // One edit would change a third or more of a word under four characters, so such words are
        // left alone.
        if (word.size() < 4 || !words.IsNewWord(word))
            continue;
        int bestDistance = -1;
        QString bestName;
        for (const QString& name : names) {
            const int distance = EditDistance(word, name);
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                bestName = name;
            }
        }
        // One edit per four characters: a word of 4 to 7 allows one, a word of 8 to 11 two.
        const int allowed = std::max<int>(1, int(word.size() / 4));
        if (bestDistance >= 0 && bestDistance <= allowed) {
            spelling.append(word + QStringLiteral(" is ") + bestName);
            corrected[i] = bestName;
        }
    }
    if (!spelling.isEmpty()) {
        guess.Spelling = spelling.join(QStringLiteral(", "));
        guess.Tag = AsTopDown(BestTag(*this, corrected, AValues, count), AValues);
        if (!guess.Tag.isEmpty())
            return guess;
        // The corrections placed the computer nowhere. The next stage works with the uncorrected
        // words, so the result must not report them.
        guess.Spelling.clear();
    }

    // Exactly one new word: a branch to make.
    qsizetype newIndex = -1;
    for (qsizetype i = 0; i < words.Words.size(); ++i)
        if (words.IsNewWord(words.Words[i])) {
            // With two new words it is open which one is the branch, so the guess stays empty.
            if (newIndex >= 0)
                return guess;
            newIndex = i;
        }
    if (newIndex < 0)
        return guess;
    const QString newWord = words.Words[newIndex];
    QString message;
    if (!ValidBranchName(newWord, message))
        return guess;
    if (words.Words.size() == 1) {
        guess.NewName = newWord;
        guess.NewParent = 0;
        guess.Tag = newWord;
        return guess;
    }
    QStringList others = words.Words;
    others.removeAt(newIndex);
    const QString tag = BestTag(*this, others, AValues, count);
    // The other words must lead to a single branch, or the parent of the new one would be
    // ambiguous.
    if (tag.isEmpty() || count != 1)
        return guess;
    guess.NewName = newWord;
    guess.NewParent = Placements(tag, AValues).value(0);
    const QString topDown = AsTopDown(tag, AValues);
    // The new name goes below a path or a plain name: "Sales" gives "Sales > Annex". A tag with
    // selectors but no path, such as "Sales:Berlin", becomes a selector of the new name instead:
    // "Annex:Sales:Berlin".
    if (topDown.contains(u'>') || !topDown.contains(u':'))
        guess.Tag = topDown + QStringLiteral(" > ") + newWord;
    else
        guess.Tag = newWord + QLatin1Char(':') + tag;
    return guess;
}

}  // namespace pelidor
