#pragma once
// The match level of a file against a search query, written once for every form of text
// the index keeps: the page's QString names (DocMatchLevel) and the index's folded UTF-8
// bytes (the search threads). 0: no match; 1: a group matches with the folder's help;
// 2: a group matches on the name alone (a word with a path mark that the folder and name
// together hold counts as the folder's help).
//
// The caller gives the texts and how its words are looked for, so that each side keeps
// its own text type and its own cheap test of a path mark; the rule is inlined into both.

#include <iterator>

namespace pelidor {

// holds(text, word): the text holds the word. isPath(word): the word holds a path mark.
// full(): the folder and the name joined by one "/", made at most once by the caller.
// withFolder: words may also be found in the folder.
template <typename TText, typename TGroups, typename TWords, typename THolds, typename TIsPath, typename TFull>
int MatchLevelOf(TText lowName, TText folder, bool withFolder, const TGroups& includes, const TWords& excludes,
                 THolds&& holds, TIsPath&& isPath, TFull&& full)
{
    for (const auto& w : excludes)
        if (holds(lowName, w) || (withFolder && holds(folder, w)) || (isPath(w) && holds(full(), w)))
            return 0;
    if (std::empty(includes))
        return 1;
    int result = 0;
    for (const auto& group : includes) {
        bool nameOnly = true;
        bool groupOk = true;
        for (const auto& w : group) {
            if (isPath(w) && holds(full(), w)) {
                nameOnly = false;
            } else if (holds(lowName, w)) {
            } else {
                nameOnly = false;
                if (!(withFolder && holds(folder, w))) {
                    groupOk = false;
                    break;
                }
            }
        }
        if (groupOk && nameOnly)
            return 2;
        if (groupOk)
            result = 1;
    }
    return result;
}

}  // namespace pelidor
